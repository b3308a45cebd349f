#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>

#include <QByteArray>

#include "secure_store/secret_bytes.h"

namespace vesk::foundation {

// AES-256-GCM with a 96-bit nonce and a 128-bit tag.
inline constexpr std::size_t kAesGcmKeySize = 32;
inline constexpr std::size_t kAesGcmNonceSize = 12;
inline constexpr std::size_t kAesGcmTagSize = 16;

// The cipher itself failed, or was given a key or nonce of the wrong size.
class AesGcmError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The ciphertext of `plaintext` followed by its tag, bound to `associatedData`.
QByteArray aesGcmSeal(const SecretBytes& key, const QByteArray& nonce, const QByteArray& plaintext,
                      const QByteArray& associatedData);

// The plaintext, or none when the tag does not check out (wrong key, nonce or associated data,
// or damaged bytes). Throws AesGcmError only for a key or nonce of the wrong size.
std::optional<QByteArray> aesGcmOpen(const SecretBytes& key, const QByteArray& nonce,
                                     const QByteArray& ciphertextAndTag,
                                     const QByteArray& associatedData);

}  // namespace vesk::foundation
