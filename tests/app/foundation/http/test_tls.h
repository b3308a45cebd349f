#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace vesk::testing {

// A self-signed certificate for "localhost" and 127.0.0.1, made once per test program.
struct TestCertificate {
  QSslCertificate certificate;
  QSslKey key;
};
const TestCertificate& testCertificate();

// The client side: the system's TLS set-up that also trusts the test certificate.
QSslConfiguration trustingTestCertificate();

}  // namespace vesk::testing
