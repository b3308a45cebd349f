#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <QByteArray>

#include "secure_store/secret_bytes.h"

namespace vesk::foundation {

// The platform's cryptographically secure random source could not deliver.
struct SecureRandomError {
  std::string reason;
  static constexpr std::string_view kTypeName = "SecureRandomError";
  bool operator==(const SecureRandomError&) const = default;
};

// `count` bytes from the secure random source, each uniform in 0 to 255.
std::expected<QByteArray, SecureRandomError> secureRandomBytes(std::size_t count);
std::expected<SecretBytes, SecureRandomError> secureRandomSecret(std::size_t count);

}  // namespace vesk::foundation
