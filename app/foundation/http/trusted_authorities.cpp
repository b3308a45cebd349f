/*
 * Extends Qt's default TLS configuration with the build's own certificate authorities, when it has
 * any.
 */
#include "http/trusted_authorities.h"

#include <QSslCertificate>

namespace vesk::foundation {

std::optional<QSslConfiguration> appTlsConfiguration() {
  const auto pem = buildTrustedAuthoritiesPem();
  if (pem.empty()) return std::nullopt;
  const auto added = QSslCertificate::fromData(
      QByteArray(pem.data(), static_cast<qsizetype>(pem.size())), QSsl::Pem);
  if (added.isEmpty()) return std::nullopt;
  auto config = QSslConfiguration::defaultConfiguration();
  auto authorities = config.caCertificates();
  authorities.append(added);
  // This call replaces the whole list, so the default authorities are kept by appending to them.
  config.setCaCertificates(authorities);
  return config;
}

}  // namespace vesk::foundation
