/*
 * Encrypts and decrypts byte arrays with AES-256-GCM through OpenSSL's EVP interface. Both
 * directions check the sizes, take a context that already holds the key, nonce and associated
 * data, run the payload through it and close with the tag. Sealing reads the tag out after the
 * final call, while opening has to hand it in before that call. Nothing is kept between calls, and
 * the nonce is the caller's: GCM loses its protection when one nonce is used twice under the same
 * key.
 */
#include "secure_store/aes_gcm.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>
#include <optional>

namespace vesk::foundation {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytesOf(const QByteArray& bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// An empty result means the sizes fit. The upper bound exists because EVP takes lengths as int.
// aesGcmOpen passes the length of ciphertext and tag together, so there the 16 tag bytes count
// towards the limit.
std::optional<AesGcmCipherFailed> sizeProblem(const SecretBytes& key, const QByteArray& nonce,
                                              qsizetype length) {
  if (key.size() != kAesGcmKeySize) return AesGcmCipherFailed{"the key is not 32 bytes"};
  if (static_cast<std::size_t>(nonce.size()) != kAesGcmNonceSize)
    return AesGcmCipherFailed{"the nonce is not 12 bytes"};
  if (length > INT_MAX) return AesGcmCipherFailed{"the input is too long"};
  return std::nullopt;
}

// Starts a context for `key` and `nonce` and feeds it the associated data; null on failure.
CipherContext start(bool encrypt, const SecretBytes& key, const QByteArray& nonce,
                    const QByteArray& associatedData) {
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!context) return context;
  int ignored = 0;
  // The order matters. The first init only picks the cipher, so the nonce length can be set before
  // the second init reads the nonce. Associated data must go in ahead of the payload, and the null
  // output pointer is what marks it as such. Empty associated data is skipped.
  const bool ok = EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr,
                                    encrypt) == 1 &&
                  EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN,
                                      static_cast<int>(nonce.size()), nullptr) == 1 &&
                  EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.data(), bytesOf(nonce),
                                    encrypt) == 1 &&
                  (associatedData.isEmpty() ||
                   EVP_CipherUpdate(context.get(), nullptr, &ignored, bytesOf(associatedData),
                                    static_cast<int>(associatedData.size())) == 1);
  if (!ok) context.reset();
  return context;
}

}  // namespace

std::expected<QByteArray, AesGcmCipherFailed> aesGcmSeal(const SecretBytes& key,
                                                         const QByteArray& nonce,
                                                         const QByteArray& plaintext,
                                                         const QByteArray& associatedData) {
  if (auto problem = sizeProblem(key, nonce, plaintext.size())) return std::unexpected(*problem);
  auto context = start(true, key, nonce, associatedData);
  if (!context) return std::unexpected(AesGcmCipherFailed{"the cipher could not be set up"});
  // GCM does not pad, so the ciphertext is as long as the plaintext: 100 bytes in give 116 out,
  // with the tag starting at offset 100.
  QByteArray out(plaintext.size() + static_cast<qsizetype>(kAesGcmTagSize), '\0');
  auto* cursor = reinterpret_cast<unsigned char*>(out.data());
  int written = 0;
  int finished = 0;
  // With an empty plaintext the update is skipped and `written` stays 0. The final call still
  // runs, so the result is a bare 16-byte tag that vouches for the associated data.
  const bool encrypted =
      (plaintext.isEmpty() || EVP_CipherUpdate(context.get(), cursor, &written, bytesOf(plaintext),
                                               static_cast<int>(plaintext.size())) == 1) &&
      EVP_CipherFinal_ex(context.get(), cursor + written, &finished) == 1 &&
      written + finished == plaintext.size();
  if (!encrypted) return std::unexpected(AesGcmCipherFailed{"encryption failed"});
  // The tag exists only once the final call has succeeded, so this cannot move up.
  if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kAesGcmTagSize),
                          cursor + plaintext.size()) != 1)
    return std::unexpected(AesGcmCipherFailed{"the tag could not be taken"});
  return out;
}

std::expected<QByteArray, AesGcmOpenFailure> aesGcmOpen(const SecretBytes& key,
                                                        const QByteArray& nonce,
                                                        const QByteArray& ciphertextAndTag,
                                                        const QByteArray& associatedData) {
  if (auto problem = sizeProblem(key, nonce, ciphertextAndTag.size()))
    return std::unexpected(*problem);
  const auto tagSize = static_cast<qsizetype>(kAesGcmTagSize);
  // Too short to hold a tag: the bytes were cut, which is what a failed tag check means too.
  if (ciphertextAndTag.size() < tagSize) return std::unexpected(AesGcmAuthenticationFailed{});
  auto context = start(false, key, nonce, associatedData);
  if (!context) return std::unexpected(AesGcmCipherFailed{"the cipher could not be set up"});
  const qsizetype length = ciphertextAndTag.size() - tagSize;
  // A separate copy, because the control call below takes a pointer to non-const data. For 116
  // bytes of input, `length` is 100 and the tag is the last 16.
  QByteArray tag = ciphertextAndTag.right(tagSize);
  QByteArray out(length, '\0');
  auto* cursor = reinterpret_cast<unsigned char*>(out.data());
  int written = 0;
  int finished = 0;
  if ((length > 0 && EVP_CipherUpdate(context.get(), cursor, &written, bytesOf(ciphertextAndTag),
                                      static_cast<int>(length)) != 1) ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tagSize),
                          tag.data()) != 1) {
    // The update may already have written decrypted bytes here, and they have not been
    // authenticated.
    wipeSecret(out);
    return std::unexpected(AesGcmCipherFailed{"decryption failed"});
  }
  // Only the tag check itself speaks about the bytes.
  if (EVP_CipherFinal_ex(context.get(), cursor + written, &finished) != 1) {
    // Nothing of an unauthenticated plaintext leaves this function.
    wipeSecret(out);
    return std::unexpected(AesGcmAuthenticationFailed{});
  }
  return out;
}

}  // namespace vesk::foundation
