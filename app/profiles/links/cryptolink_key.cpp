/*
 * Assembles the link key from a table and an index. buildCryptolinkKey checks both before it
 * copies any byte and throws when they do not fit; loadCryptolinkKey wraps it and turns every
 * exception into no key.
 */
#include "profiles/links/cryptolink_key.h"

#include <stdexcept>

namespace vesk::profiles {

foundation::SecretBytes buildCryptolinkKey(const CryptolinkKeyTable& table) {
  if (table.bytes.size() != kCryptolinkTableSize)
    throw std::invalid_argument("the link key table is not 64 bytes");
  // An index of 0x0503 means start 3 and stride 5; bits above the low 16 are ignored.
  const std::size_t start = table.index & 0xFF;
  const std::size_t stride = (table.index >> 8) & 0xFF;
  // An odd stride below 64 visits 32 distinct pairs; anything else would repeat bytes.
  if (start >= kCryptolinkTableSize || stride >= kCryptolinkTableSize || stride % 2 == 0)
    throw std::invalid_argument("the link key index is not valid");
  foundation::SecretBytes work(table.bytes.data(), table.bytes.size());
  foundation::SecretBytes key(kCryptolinkKeySize);
  for (std::size_t i = 0; i < kCryptolinkKeySize; ++i) {
    // With start 3 and stride 5, i = 0 joins bytes 3 and 35, and i = 13 gives 68 % 64 = 4, joined
    // with 36.
    const std::size_t p = (start + i * stride) % kCryptolinkTableSize;
    key.data()[i] = work.data()[p] ^ work.data()[(p + kCryptolinkKeySize) % kCryptolinkTableSize];
  }
  work.wipe();
  return key;
}

std::optional<foundation::SecretBytes> loadCryptolinkKey(const CryptolinkKeyTable& table) {
  try {
    auto key = buildCryptolinkKey(table);
    if (key.size() != kCryptolinkKeySize) return std::nullopt;
    return key;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace vesk::profiles
