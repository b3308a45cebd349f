#pragma once

#include <cstddef>
#include <stdexcept>

#include <QByteArray>

#include "secure_store/secret_bytes.h"

namespace vesk::foundation {

// The platform's cryptographically secure random source could not deliver.
class SecureRandomError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `count` bytes from the secure random source, each uniform in 0 to 255. Throw SecureRandomError.
QByteArray secureRandomBytes(std::size_t count);
SecretBytes secureRandomSecret(std::size_t count);

}  // namespace vesk::foundation
