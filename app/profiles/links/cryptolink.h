#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "profiles/links/cryptolink_key.h"
#include "profiles/links/vesk_link_decode_result.h"

namespace vesk::profiles {

// A cryptolink payload is base64url of: the version byte 2, a 12-byte nonce, then the
// AES-256-GCM ciphertext of the https address (no associated data) with its 16-byte tag.
inline constexpr unsigned char kCryptolinkVersion = 2;
inline constexpr std::size_t kCryptolinkMinimumSize = 29;

// Gives a fresh copy of the link key, or none.
using CryptolinkKeySource = std::function<std::optional<foundation::SecretBytes>()>;
// The app's own key (loadCryptolinkKey of the built-in table).
CryptolinkKeySource appCryptolinkKey();

// A version byte as the log lines show it: lower-case hexadecimal without leading zeros.
std::string versionHex(int version);

// Appends "=" up to the next multiple of 4 (a remainder of 1 gets three and stays undecodable).
std::string restoreBase64Padding(std::string_view payload);

// Decodes a payload. Checks in order: the key, emptiness, base64url, length, version, the
// cipher, UTF-8, the https scheme; the first that fails decides. The key's copy is wiped
// whatever the outcome. Never throws for bad input.
VeskLinkDecodeResult decodeCryptolink(std::string_view payload,
                                      const CryptolinkKeySource& key = appCryptolinkKey());

}  // namespace vesk::profiles
