#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <variant>

#include <QByteArray>

#include "secure_store/secret_bytes.h"

namespace vesk::foundation {

// AES-256-GCM with a 96-bit nonce and a 128-bit tag.
inline constexpr std::size_t kAesGcmKeySize = 32;
inline constexpr std::size_t kAesGcmNonceSize = 12;
inline constexpr std::size_t kAesGcmTagSize = 16;

// The bytes do not authenticate: wrong key, nonce or associated data, or changed bytes.
struct AesGcmAuthenticationFailed {
  bool operator==(const AesGcmAuthenticationFailed&) const = default;
};

// The cipher could not run at all (a key or nonce of the wrong size, an input too long, or the
// cipher library failing to set up or run). It says nothing about the bytes themselves.
struct AesGcmCipherFailed {
  std::string reason;
  bool operator==(const AesGcmCipherFailed&) const = default;
};

using AesGcmOpenFailure = std::variant<AesGcmAuthenticationFailed, AesGcmCipherFailed>;

// The ciphertext of `plaintext` followed by its tag, bound to `associatedData`.
std::expected<QByteArray, AesGcmCipherFailed> aesGcmSeal(const SecretBytes& key,
                                                         const QByteArray& nonce,
                                                         const QByteArray& plaintext,
                                                         const QByteArray& associatedData);

// The plaintext, or why there is none. Only AesGcmAuthenticationFailed says the bytes are bad.
std::expected<QByteArray, AesGcmOpenFailure> aesGcmOpen(const SecretBytes& key,
                                                        const QByteArray& nonce,
                                                        const QByteArray& ciphertextAndTag,
                                                        const QByteArray& associatedData);

}  // namespace vesk::foundation
