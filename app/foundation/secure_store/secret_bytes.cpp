/*
 * Holds key bytes in a vector and overwrites them with OPENSSL_cleanse, which the compiler may not
 * drop as a dead store, before the memory is released. Destructor, assignments and takeFrom all
 * rely on the same wiping.
 */
#include "secure_store/secret_bytes.h"

#include <openssl/crypto.h>

#include <utility>

namespace vesk::foundation {

SecretBytes::SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {
  other.bytes_.clear();
}

SecretBytes& SecretBytes::operator=(const SecretBytes& other) {
  if (this != &other) {
    // Wiped before the assignment, since the vector may free its old buffer when it takes the new
    // contents.
    wipe();
    bytes_ = other.bytes_;
  }
  return *this;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    wipe();
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

SecretBytes SecretBytes::takeFrom(QByteArray& source) {
  SecretBytes taken(reinterpret_cast<const unsigned char*>(source.constData()),
                    static_cast<std::size_t>(source.size()));
  wipeSecret(source);
  return taken;
}

void SecretBytes::wipe() {
  if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
  bytes_.clear();
}

bool SecretBytes::operator==(const SecretBytes& other) const {
  // Only the contents compare in constant time; different lengths answer at once.
  return bytes_.size() == other.bytes_.size() &&
         (bytes_.empty() || CRYPTO_memcmp(bytes_.data(), other.bytes_.data(), bytes_.size()) == 0);
}

void wipeSecret(QByteArray& buffer) {
  // The non-const data() detaches a shared buffer, so other holders keep their bytes.
  if (!buffer.isEmpty()) OPENSSL_cleanse(buffer.data(), static_cast<std::size_t>(buffer.size()));
  buffer.clear();
}

void wipeSecret(QString& text) {
  if (!text.isEmpty())
    OPENSSL_cleanse(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
  text.clear();
}

void wipeSecret(std::string& text) {
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

}  // namespace vesk::foundation
