/*
 * Makes signed update offers for tests. The constructor generates a fresh P-256 key, hands it to
 * the signer through a PEM file in the temporary folder and keeps the public point as Base64. Both
 * envelope() overloads sign the exact payload bytes, the JSON one after dumping the manifest to
 * text. envelopeText() signs nothing, so callers can combine fields that do not fit together.
 */
#include "app_update_test_support.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

#include <QFile>

namespace vesk::updates::testing {

TestSigningKey::TestSigningKey(std::string keyId) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("cannot make a P-256 key");
  // Takes the key over at once, so the throws below free it.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> held(key, &EVP_PKEY_free);
  const QString path = dir_.filePath("signing.key");
  std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  // data points into the memory BIO's own buffer, so out must live until the write is done.
  const long size = BIO_get_mem_data(out.get(), &data);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(data, size) != size)
    throw std::runtime_error("cannot write the test key");
  // Closing flushes the PEM text before the signer reads the file.
  file.close();
  signer_ = standin::UpdateOfferSigner::fromKeyFile(path, std::move(keyId));

  // One prefix byte plus 32 bytes each for X and Y.
  unsigned char point[65];
  std::size_t length = 0;
  if (EVP_PKEY_get_octet_string_param(key, "encoded-pub-key", point, sizeof point, &length) != 1 ||
      length != sizeof point)
    throw std::runtime_error("cannot read the test key's point");
  point_ = QByteArray(reinterpret_cast<const char*>(point), sizeof point).toBase64().toStdString();
}

std::string TestSigningKey::envelope(const QByteArray& payload) const {
  return signer_.envelope(payload).dump();
}

std::string TestSigningKey::envelope(const nlohmann::ordered_json& manifest) const {
  return envelope(QByteArray::fromStdString(manifest.dump()));
}

nlohmann::ordered_json validManifestJson() {
  return nlohmann::ordered_json::parse(R"({
    "schema": 1, "platform": "windows", "channel": "stable", "version": "1.2.0", "build": 120,
    "published_at": "2026-01-15T09:00:00Z", "important": false,
    "installer": {"path": "app/windows/setup.exe", "size": 1000,
                  "sha256": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"}})");
}

// The fields are JSON values, not strings, so a test can pass a number or null.
std::string envelopeText(const nlohmann::ordered_json& keyId, const nlohmann::ordered_json& payload,
                         const nlohmann::ordered_json& signature) {
  nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
  envelope["key_id"] = keyId;
  envelope["payload"] = payload;
  envelope["signature"] = signature;
  return envelope.dump();
}

}  // namespace vesk::updates::testing
