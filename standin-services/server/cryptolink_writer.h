#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

namespace vesk::standin {

// Issues import links the way the operator's services do: `vesk://import/` and the base64url
// (unpadded) of the version byte, a random 12-byte nonce and the AES-256-GCM ciphertext of the
// address with its tag, under the shared link key.
class CryptolinkWriter {
 public:
  static constexpr std::size_t kKeySize = 32;

  CryptolinkWriter() = default;
  explicit CryptolinkWriter(const std::array<std::uint8_t, kKeySize>& key) : key_(key) {}
  // The key from a file holding it as 64 hex digits; throws std::runtime_error otherwise.
  static CryptolinkWriter fromKeyFile(const QString& path);

  bool hasKey() const { return key_.has_value(); }
  // The payload alone. Throws std::logic_error without a key.
  std::string payload(std::string_view url, std::uint8_t version = 2) const;
  // "vesk://import/<payload>".
  std::string importLink(std::string_view url, std::uint8_t version = 2) const;

 private:
  std::optional<std::array<std::uint8_t, kKeySize>> key_;
};

}  // namespace vesk::standin
