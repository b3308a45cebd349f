/*
 * Turns a signed JSON envelope into a manifest, and parses the manifest only after its signature
 * has verified. The envelope's key id picks a trusted key, the Base64 payload and signature are
 * decoded, and the signature is checked over the decoded payload, the same bytes that are then
 * parsed. OpenSSL expects DER, so the raw r and s are re-encoded first. Each failed step returns a
 * refusal at once, so later steps can rely on the earlier ones.
 */
#include "updates/app_update/signed_update_offer.h"

#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>

#include <climits>
#include <vector>

#include "json/bounded_json.h"
#include "profiles/config/profile_config_cipher.h"
#include "profiles/parse/base64_text.h"
#include "updates/updates_build_settings.h"

namespace vesk::updates {
namespace {

using Json = nlohmann::json;

constexpr qsizetype kPointSize = 65;
constexpr qsizetype kSignatureSize = 64;

std::unexpected<UpdateManifestException> refuse(std::string message) {
  return std::unexpected(UpdateManifestException{std::move(message)});
}

const unsigned char* bytesOf(const QByteArray& bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.constData());
}

std::optional<QByteArray> decodeBase64(std::string_view text) {
  return profiles::decodeBase64Strict(text, profiles::Base64Alphabet::standard);
}

// The DER form OpenSSL verifies, of r and s as big-endian unsigned integers.
std::vector<unsigned char> derSignature(const QByteArray& signature) {
  std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(ECDSA_SIG_new(), &ECDSA_SIG_free);
  if (!sig) return {};
  // The first 32 bytes are r and the last 32 are s; the caller has already checked that there are
  // 64.
  BIGNUM* r = BN_bin2bn(bytesOf(signature), kSignatureSize / 2, nullptr);
  BIGNUM* s = BN_bin2bn(bytesOf(signature) + kSignatureSize / 2, kSignatureSize / 2, nullptr);
  // ECDSA_SIG_set0 takes ownership of both numbers only when it succeeds, so they are freed by
  // hand on this path alone; BN_free accepts null.
  if (!r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    return {};
  }
  // The first call only measures. The second writes and advances `out`, which is why it gets a
  // copy of the pointer.
  const int length = i2d_ECDSA_SIG(sig.get(), nullptr);
  if (length <= 0) return {};
  std::vector<unsigned char> der(static_cast<std::size_t>(length));
  unsigned char* out = der.data();
  if (i2d_ECDSA_SIG(sig.get(), &out) != length) return {};
  return der;
}

}  // namespace

const TrustedUpdateKeys& trustedUpdateKeys() {
  // Built on the first call and shared afterwards, so the returned reference stays valid for later
  // callers.
  static const TrustedUpdateKeys keys{{kTrustedUpdateKeyId, kTrustedUpdatePublicKey}};
  return keys;
}

ManifestOutcome<UpdatePublicKey> trustedUpdateKey(std::string_view base64Point) {
  auto point = decodeBase64(base64Point);
  // An uncompressed point is the byte 4 followed by 32 bytes each for x and y, which makes 65.
  if (!point || point->size() != kPointSize || static_cast<unsigned char>(point->at(0)) != 4)
    return refuse("pinned key is malformed");
  // The parameter constructor takes a non-const pointer, hence the array. The parameters only
  // point at it and at `point`, so both must live until EVP_PKEY_fromdata returns.
  char group[] = "prime256v1";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point->data(),
                                        static_cast<std::size_t>(point->size())),
      OSSL_PARAM_construct_end()};
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
      EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr), &EVP_PKEY_CTX_free);
  EVP_PKEY* key = nullptr;
  // Decoding the point checks that it lies on the curve.
  if (!context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY,
                        const_cast<OSSL_PARAM*>(params)) != 1 ||
      !key)
    return refuse("pinned key is not on the curve");
  // Owns the key from here on, so the refusal below frees it too.
  std::shared_ptr<evp_pkey_st> held(key, &EVP_PKEY_free);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> check(
      EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), &EVP_PKEY_CTX_free);
  if (!check || EVP_PKEY_public_check(check.get()) != 1)
    return refuse("pinned key is not on the curve");
  return UpdatePublicKey(std::move(held));
}

bool verifyEcdsaP256Sha256(const QByteArray& message, const QByteArray& signature,
                           const UpdatePublicKey& key) {
  // A wrong length, a failed conversion and a signature that does not match all give false; the
  // caller cannot tell them apart.
  if (signature.size() != kSignatureSize || !key.get()) return false;
  const auto der = derSignature(signature);
  if (der.empty()) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  return context &&
         EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
         EVP_DigestVerify(context.get(), der.data(), der.size(), bytesOf(message),
                          static_cast<std::size_t>(message.size())) == 1;
}

ManifestOutcome<AppUpdateManifest> verifySignedEnvelope(std::string_view envelope,
                                                        const TrustedUpdateKeys& keys) {
  const auto envelopeJson = foundation::parseJson(envelope);
  if (!envelopeJson) return refuse("envelope is not JSON");
  const Json& value = *envelopeJson;
  if (!value.is_object()) return refuse("envelope is not an object");
  const auto keyId = value.find("key_id");
  const auto payloadText = value.find("payload");
  const auto signatureText = value.find("signature");
  if (keyId == value.end() || !keyId->is_string() || payloadText == value.end() ||
      !payloadText->is_string() || signatureText == value.end() || !signatureText->is_string())
    return refuse("envelope fields are missing");

  const auto id = keyId->get<std::string>();
  // The envelope only names a key; the key itself comes from `keys`, so an unknown id ends here.
  const auto trusted = keys.find(id);
  if (trusted == keys.end()) return refuse("key " + id + " is not trusted by this build");

  const auto payload = decodeBase64(payloadText->get<std::string>());
  const auto signature = decodeBase64(signatureText->get<std::string>());
  if (!payload || !signature) return refuse("envelope is not valid base64");
  // verifyEcdsaP256Sha256 checks this too, but only here does a wrong length get its own message.
  if (signature->size() != kSignatureSize) return refuse("signature has the wrong length");

  const auto key = trustedUpdateKey(trusted->second);
  if (!key) return std::unexpected(key.error());
  if (!verifyEcdsaP256Sha256(*payload, *signature, *key))
    return refuse("signature does not verify");

  const std::string_view payloadBytes(payload->constData(),
                                      static_cast<std::size_t>(payload->size()));
  // Invalid UTF-8 is refused with the same text as invalid JSON.
  if (!profiles::isStrictUtf8(payloadBytes)) return refuse("payload is not JSON");
  const auto payloadJson = foundation::parseJson(payloadBytes);
  if (!payloadJson) return refuse("payload is not JSON");
  const Json& manifest = *payloadJson;
  if (!manifest.is_object()) return refuse("payload is not an object");
  return parseUpdateManifest(manifest);
}

}  // namespace vesk::updates
