#pragma once

#include <optional>
#include <string_view>

#include <QSslConfiguration>

namespace vesk::foundation {

// The PEM certificates of the authorities this build trusts besides the system's (a development
// build: its test CA); empty for none. A setting of the build.
std::string_view buildTrustedAuthoritiesPem();

// The system's TLS set-up with the build's authorities added to its trusted ones; none when the
// build adds none. Certificates are verified in full either way.
std::optional<QSslConfiguration> appTlsConfiguration();

}  // namespace vesk::foundation
