#pragma once

#include <memory>
#include <string>

#include <QByteArray>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "server/update_offer_signer.h"
#include "updates/app_update/signed_update_offer.h"

namespace vesk::updates::testing {

// A P-256 signing pair made for one test: its signer and the keys that trust it under `keyId`.
class TestSigningKey {
 public:
  explicit TestSigningKey(std::string keyId = "test-key");

  const standin::UpdateOfferSigner& signer() const { return signer_; }
  // Base64 of the public key's 65-byte uncompressed point.
  const std::string& publicPoint() const { return point_; }
  TrustedUpdateKeys trusted() const { return {{signer_.keyId(), point_}}; }

  // The signed offer of `payload`, as its JSON text.
  std::string envelope(const QByteArray& payload) const;
  std::string envelope(const nlohmann::ordered_json& manifest) const;

 private:
  QTemporaryDir dir_;
  standin::UpdateOfferSigner signer_;
  std::string point_;
};

// A manifest every check accepts: build 120, published 2026-01-15T09:00:00Z, app/windows/setup.exe
// of 1000 bytes.
nlohmann::ordered_json validManifestJson();

// The envelope text of { "key_id", "payload", "signature" } as given, for crafted cases.
std::string envelopeText(const nlohmann::ordered_json& keyId, const nlohmann::ordered_json& payload,
                         const nlohmann::ordered_json& signature);

}  // namespace vesk::updates::testing
