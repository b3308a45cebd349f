#pragma once

#include <memory>
#include <string>

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

struct evp_pkey_st;

namespace vesk::standin {

// Signs update offers the way the operator does: ECDSA over P-256 with SHA-256, the signature as
// r then s (32 bytes each, big endian), under the signing key of `keyId`.
class UpdateOfferSigner {
 public:
  UpdateOfferSigner() = default;
  // The private key from a PEM file; throws std::runtime_error when it is not a P-256 key.
  static UpdateOfferSigner fromKeyFile(const QString& path, std::string keyId);

  bool hasKey() const { return key_ != nullptr; }
  const std::string& keyId() const { return keyId_; }
  // The 64-byte r||s signature of `message`. Throws std::logic_error without a key.
  QByteArray sign(const QByteArray& message) const;
  // The signed offer of `payload` (the manifest's JSON text): {"key_id", "payload", "signature"},
  // the last two in Base64.
  nlohmann::ordered_json envelope(const QByteArray& payload) const;

 private:
  std::shared_ptr<evp_pkey_st> key_;
  std::string keyId_;
};

}  // namespace vesk::standin
