/*
 * Loads an elliptic-curve private key and turns payloads into signed JSON offers. fromKeyFile()
 * gives an object that can sign; a default-constructed one holds no key, so its sign() and
 * envelope() throw. envelope() has sign() work on the raw payload, and sign() rewrites OpenSSL's
 * DER signature in the fixed 64-byte form. Copies of a signer share one key through the
 * shared_ptr.
 */
#include "server/update_offer_signer.h"

#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>
#include <vector>

#include <QFile>

namespace vesk::standin {

UpdateOfferSigner UpdateOfferSigner::fromKeyFile(const QString& path, std::string keyId) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read the update signing key " + path.toStdString());
  const auto pem = file.readAll();
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), pem.size()),
                                                &BIO_free);
  EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
  // Takes ownership before the checks below, so a key that is refused is freed when they throw. A
  // null key is harmless here, as EVP_PKEY_free ignores null.
  std::shared_ptr<evp_pkey_st> held(key, &EVP_PKEY_free);
  char group[32] = {};
  std::size_t length = 0;
  // The test for a null key must come first, because the later calls read the key. "prime256v1" is
  // OpenSSL's name for P-256; an EC key on another curve is refused.
  if (!key || !EVP_PKEY_is_a(key, "EC") ||
      EVP_PKEY_get_utf8_string_param(key, "group", group, sizeof group, &length) != 1 ||
      std::string(group) != "prime256v1")
    throw std::runtime_error("the update signing key " + path.toStdString() +
                             " is not a P-256 private key");
  UpdateOfferSigner signer;
  signer.key_ = std::move(held);
  signer.keyId_ = std::move(keyId);
  return signer;
}

QByteArray UpdateOfferSigner::sign(const QByteArray& message) const {
  if (!key_) throw std::logic_error("no update signing key was given (--update-key)");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  // The first EVP_DigestSign call has no output buffer and yields only the greatest possible size.
  // The second writes the signature and sets length to the bytes really used, which can be fewer.
  std::size_t length = 0;
  if (!context ||
      EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get()) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &length,
                     reinterpret_cast<const unsigned char*>(message.constData()),
                     static_cast<std::size_t>(message.size())) != 1)
    throw std::runtime_error("cannot sign the update offer");
  std::vector<unsigned char> der(length);
  if (EVP_DigestSign(context.get(), der.data(), &length,
                     reinterpret_cast<const unsigned char*>(message.constData()),
                     static_cast<std::size_t>(message.size())) != 1)
    throw std::runtime_error("cannot sign the update offer");
  const unsigned char* cursor = der.data();
  std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(
      d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(length)), &ECDSA_SIG_free);
  if (!sig) throw std::runtime_error("cannot read the update offer's signature");
  // DER integers vary in length: a value with its top bit set takes 33 bytes, a small one fewer
  // than 32. BN_bn2binpad pads on the left with zeros, so s starts at byte 32 whatever the size of
  // r.
  QByteArray raw(64, '\0');
  auto* out = reinterpret_cast<unsigned char*>(raw.data());
  if (BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), out, 32) != 32 ||
      BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), out + 32, 32) != 32)
    throw std::runtime_error("cannot write the update offer's signature");
  return raw;
}

nlohmann::ordered_json UpdateOfferSigner::envelope(const QByteArray& payload) const {
  nlohmann::ordered_json offer = nlohmann::ordered_json::object();
  offer["key_id"] = keyId_;
  // The signature covers the payload's bytes, not this Base64 text, so a verifier has to decode
  // before it checks.
  offer["payload"] = payload.toBase64().toStdString();
  offer["signature"] = sign(payload).toBase64().toStdString();
  return offer;
}

}  // namespace vesk::standin
