#include "secure_store/secure_random.h"

#include <openssl/rand.h>

#include <climits>

namespace vesk::foundation {
namespace {

void fill(unsigned char* out, std::size_t count) {
  if (count > static_cast<std::size_t>(INT_MAX))
    throw SecureRandomError("too many random bytes requested");
  if (count > 0 && RAND_bytes(out, static_cast<int>(count)) != 1)
    throw SecureRandomError("the secure random source failed");
}

}  // namespace

QByteArray secureRandomBytes(std::size_t count) {
  QByteArray bytes(static_cast<qsizetype>(count), '\0');
  fill(reinterpret_cast<unsigned char*>(bytes.data()), count);
  return bytes;
}

SecretBytes secureRandomSecret(std::size_t count) {
  SecretBytes bytes(count);
  fill(bytes.data(), count);
  return bytes;
}

}  // namespace vesk::foundation
