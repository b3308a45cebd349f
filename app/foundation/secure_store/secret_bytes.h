#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

namespace vesk::foundation {

// Bytes of a secret (a key). Every copy wipes its own buffer when it goes away, so no key
// material is left behind in freed memory.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::size_t size) : bytes_(size) {}
  SecretBytes(const unsigned char* data, std::size_t size) : bytes_(data, data + size) {}
  SecretBytes(const SecretBytes& other) = default;
  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(const SecretBytes& other);
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  ~SecretBytes() { wipe(); }

  // Takes the bytes of `source` and wipes it.
  static SecretBytes takeFrom(QByteArray& source);

  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  const unsigned char* data() const { return bytes_.data(); }
  unsigned char* data() { return bytes_.data(); }
  void wipe();

  // Secrets compare in constant time, so a comparison tells nothing about where they differ.
  bool operator==(const SecretBytes& other) const;

 private:
  std::vector<unsigned char> bytes_;
};

// Overwrites the characters of a buffer that held secret text, then empties it. A buffer shared
// with another holder is detached first, so only this holder's copy can be wiped.
void wipeSecret(QByteArray& buffer);
void wipeSecret(QString& text);
void wipeSecret(std::string& text);

}  // namespace vesk::foundation
