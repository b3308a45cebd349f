/*
 * Fills buffers from OpenSSL's RAND_bytes, as a plain byte array or as a SecretBytes that wipes
 * itself. Both go through one helper that reports failure as a value, so a partly filled buffer is
 * never returned.
 */
#include "secure_store/secure_random.h"

#include <openssl/rand.h>

#include <climits>
#include <optional>

namespace vesk::foundation {
namespace {

std::optional<SecureRandomError> fill(unsigned char* out, std::size_t count) {
  if (count > static_cast<std::size_t>(INT_MAX))
    return SecureRandomError{"too many random bytes requested"};
  // RAND_bytes takes an int count, hence the bound above. A count of zero succeeds without asking
  // the source.
  if (count > 0 && RAND_bytes(out, static_cast<int>(count)) != 1)
    return SecureRandomError{"the secure random source failed"};
  return std::nullopt;
}

}  // namespace

std::expected<QByteArray, SecureRandomError> secureRandomBytes(std::size_t count) {
  QByteArray bytes(static_cast<qsizetype>(count), '\0');
  if (auto failed = fill(reinterpret_cast<unsigned char*>(bytes.data()), count))
    return std::unexpected(std::move(*failed));
  return bytes;
}

std::expected<SecretBytes, SecureRandomError> secureRandomSecret(std::size_t count) {
  SecretBytes bytes(count);
  if (auto failed = fill(bytes.data(), count)) return std::unexpected(std::move(*failed));
  return bytes;
}

}  // namespace vesk::foundation
