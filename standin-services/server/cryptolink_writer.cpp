/*
 * Encrypts an address into an import link. The key is read once from a hex file and kept in the
 * object; payload fills a single buffer with version, nonce, ciphertext and tag and encodes it,
 * and importLink puts the link's prefix in front. A default-constructed writer holds no key, and
 * payload throws before doing any work.
 */
#include "server/cryptolink_writer.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

#include <QByteArray>
#include <QFile>

namespace vesk::standin {

CryptolinkWriter CryptolinkWriter::fromKeyFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read the link key " + path.toStdString());
  const auto hex = file.readAll().trimmed();
  const auto bytes = QByteArray::fromHex(hex);
  // Both sizes are checked because fromHex skips characters that are not hex: 32 pairs separated
  // by spaces would still give 32 bytes, and 64 characters with a stray letter would give fewer.
  if (hex.size() != 64 || bytes.size() != static_cast<qsizetype>(kKeySize))
    throw std::runtime_error("the link key " + path.toStdString() + " is not 64 hex digits");
  std::array<std::uint8_t, kKeySize> key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return CryptolinkWriter(key);
}

std::string CryptolinkWriter::payload(std::string_view url, std::uint8_t version) const {
  if (!key_) throw std::logic_error("no link key was given (--cryptolink-key)");
  // A fresh nonce for each call, since GCM must not see the same nonce twice under one key. The
  // same address therefore gives a different link each time.
  std::array<unsigned char, 12> nonce{};
  if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1)
    throw std::runtime_error("no random bytes for a nonce");
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                          &EVP_CIPHER_CTX_free);
  // GCM does not pad, so the ciphertext is as long as the address: 20 bytes make 1 + 12 + 20 + 16
  // = 49, with the ciphertext at offset 13 and the tag at 33.
  QByteArray out(1 + nonce.size() + url.size() + 16, '\0');
  auto* cursor = reinterpret_cast<unsigned char*>(out.data());
  cursor[0] = version;
  std::copy(nonce.begin(), nonce.end(), cursor + 1);
  int written = 0;
  int finished = 0;
  // The order matters: cipher, nonce length, then key and nonce, and the tag exists only after the
  // final step. The chain stops at the first failure, a null context included. An empty address
  // skips the update, leaving the tag right behind the nonce.
  const bool ok =
      context &&
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1 &&
      EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key_->data(), nonce.data()) == 1 &&
      (url.empty() || EVP_EncryptUpdate(context.get(), cursor + 13, &written,
                                        reinterpret_cast<const unsigned char*>(url.data()),
                                        static_cast<int>(url.size())) == 1) &&
      EVP_EncryptFinal_ex(context.get(), cursor + 13 + written, &finished) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, 16, cursor + 13 + url.size()) == 1;
  if (!ok) throw std::runtime_error("the link could not be encrypted");
  return out.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

std::string CryptolinkWriter::importLink(std::string_view url, std::uint8_t version) const {
  return "vesk://import/" + payload(url, version);
}

}  // namespace vesk::standin
