#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "secure_store/secret_bytes.h"

namespace vesk::profiles {

// The key of encrypted subscription links, as the app carries it: a 64-byte table and an index
// constant (a start position in its low byte, an odd stride above it). The key is never stored
// whole; buildCryptolinkKey puts it together.
struct CryptolinkKeyTable {
  std::span<const unsigned char> bytes;
  std::uint32_t index = 0;
};

inline constexpr std::size_t kCryptolinkKeySize = 32;
inline constexpr std::size_t kCryptolinkTableSize = 64;

// The table the build made from VESK_CRYPTOLINK_KEY_FILE (a generated source).
CryptolinkKeyTable appCryptolinkKeyTable();

// The 32-byte key of `table`: byte i is table[p] ^ table[(p + 32) % 64] with
// p = (start + i * stride) % 64. The working copy of the table is wiped before it returns.
// Throws std::invalid_argument for a table of another size or an index that cannot be one.
foundation::SecretBytes buildCryptolinkKey(const CryptolinkKeyTable& table);

// A fresh copy of the key, or none when it cannot be built or is not 32 bytes. Never throws.
std::optional<foundation::SecretBytes> loadCryptolinkKey(
    const CryptolinkKeyTable& table = appCryptolinkKeyTable());

}  // namespace vesk::profiles
