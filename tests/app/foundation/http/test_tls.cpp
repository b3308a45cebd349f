/*
 * Makes a self-signed P-256 certificate with OpenSSL and hands it to Qt by writing the key and the
 * certificate to PEM in memory and parsing both back. The pair is built at the first call of
 * testCertificate and then kept, so a server that uses the key and a client configured by
 * trustingTestCertificate agree within one process. A failed key, extension, signature or PEM step
 * throws std::runtime_error.
 */
#include "test_tls.h"

#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace vesk::testing {
namespace {

template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

QByteArray pemOf(auto write) {
  Owned<BIO, BIO_free_all> bio(BIO_new(BIO_s_mem()));
  if (!write(bio.get())) throw std::runtime_error("cannot write PEM");
  char* data = nullptr;
  // data points into the buffer the BIO owns, so QByteArray has to copy the bytes before bio is
  // freed on return.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return QByteArray(data, static_cast<qsizetype>(size));
}

void addExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  Owned<X509_EXTENSION, X509_EXTENSION_free> ext(
      X509V3_EXT_conf_nid(nullptr, &ctx, nid, const_cast<char*>(value)));
  if (!ext || !X509_add_ext(cert, ext.get(), -1)) throw std::runtime_error("bad extension");
}

TestCertificate makeCertificate() {
  Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
  Owned<X509, X509_free> cert(X509_new());
  if (!key || !cert) throw std::runtime_error("cannot make a test certificate");
  // X.509 versions count from zero: 2 means v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  auto* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  // The issuer is a copy of the subject, so the common name must be in place first.
  X509_set_issuer_name(cert.get(), name);
  addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  addExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  // The signature covers everything set above, so signing comes last.
  if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
    throw std::runtime_error("cannot sign the test certificate");

  const auto certPem = pemOf([&](BIO* bio) { return PEM_write_bio_X509(bio, cert.get()); });
  const auto keyPem = pemOf([&](BIO* bio) {
    return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  return TestCertificate{QSslCertificate(certPem, QSsl::Pem), QSslKey(keyPem, QSsl::Ec)};
}

}  // namespace

const TestCertificate& testCertificate() {
  static const TestCertificate certificate = makeCertificate();
  return certificate;
}

QSslConfiguration trustingTestCertificate() {
  auto config = QSslConfiguration::defaultConfiguration();
  auto authorities = config.caCertificates();
  authorities.append(testCertificate().certificate);
  config.setCaCertificates(authorities);
  return config;
}

}  // namespace vesk::testing
