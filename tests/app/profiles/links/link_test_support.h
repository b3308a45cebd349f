#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QByteArray>
#include <QFile>

#include "profiles/links/cryptolink.h"
#include "server/cryptolink_writer.h"

namespace vesk::profiles::test {

// The build's link key, read from the file the build made it from.
inline std::array<std::uint8_t, 32> buildLinkKey() {
  QFile file(VESK_CRYPTOLINK_KEY_FILE);
  file.open(QIODevice::ReadOnly);
  const auto bytes = QByteArray::fromHex(file.readAll().trimmed());
  std::array<std::uint8_t, 32> key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

// Issues links as the operator's service does, with the build's key.
inline const standin::CryptolinkWriter& linkWriter() {
  static const standin::CryptolinkWriter writer(buildLinkKey());
  return writer;
}

// A payload of raw bytes, base64url without padding.
inline std::string payloadOf(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
      .toStdString();
}
inline QByteArray bytesOf(const std::string& payload) {
  return QByteArray::fromBase64(QByteArray::fromStdString(payload), QByteArray::Base64UrlEncoding);
}

// A key source that has no key.
inline CryptolinkKeySource noKey() {
  return [] { return std::optional<foundation::SecretBytes>(); };
}

}  // namespace vesk::profiles::test
