#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <QByteArray>

#include "updates/app_update/app_update_manifest.h"

struct evp_pkey_st;

namespace vesk::updates {

// Key id to public key (Base64 of a 65-byte uncompressed P-256 point) of the keys that may sign
// an update offer.
using TrustedUpdateKeys = std::map<std::string, std::string, std::less<>>;

// The keys this build trusts: exactly one, a setting of the build.
const TrustedUpdateKeys& trustedUpdateKeys();

// A public key of the curve P-256.
class UpdatePublicKey {
 public:
  explicit UpdatePublicKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
  evp_pkey_st* get() const { return key_.get(); }

 private:
  std::shared_ptr<evp_pkey_st> key_;
};

// The key of a `trustedUpdateKeys` value: refused as "pinned key is malformed" when it is not
// Base64 of 65 bytes beginning with 4, as "pinned key is not on the curve" when the point is not
// one of P-256.
ManifestOutcome<UpdatePublicKey> trustedUpdateKey(std::string_view base64Point);

// ECDSA over P-256 with SHA-256 of `message`; the signature is r then s, 32 bytes each, big
// endian. False for any other length. No low-s rule.
bool verifyEcdsaP256Sha256(const QByteArray& message, const QByteArray& signature,
                           const UpdatePublicKey& key);

// Reads a signed update offer: the envelope's JSON object with `key_id`, `payload` (Base64 of the
// manifest's JSON text) and `signature` (Base64 of r||s over the payload's bytes) under a trusted
// key, then the manifest. Each refusal names what failed.
ManifestOutcome<AppUpdateManifest> verifySignedEnvelope(
    std::string_view envelope, const TrustedUpdateKeys& keys = trustedUpdateKeys());

}  // namespace vesk::updates
