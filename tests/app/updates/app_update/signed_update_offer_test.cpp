/*
 * Checks verifySignedEnvelope() and the key and signature functions that go with it.
 * SignedUpdateOfferTest makes a fresh key, a valid payload and its signature; tests use them as
 * they are or spoil one part and compare the refusal. The table of envelope cases runs from the
 * outer JSON and its fields through key, Base64 and signature to the payload and its manifest. The
 * remaining tests cover malformed pinned keys, the signature rule and the key the build trusts.
 */
#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include "app_update_test_support.h"
#include "testing/standin_process.h"
#include "updates/app_update/signed_update_offer.h"

namespace vesk::updates {
namespace {

using testing::envelopeText;
using testing::TestSigningKey;
using testing::validManifestJson;
using Json = nlohmann::ordered_json;

std::string base64(const QByteArray& bytes) { return bytes.toBase64().toStdString(); }

// Turns acceptance into a text too, so a wrongly accepted offer shows up as a plain mismatch and
// error() is not read on a value.
std::string refusalOf(const ManifestOutcome<AppUpdateManifest>& outcome) {
  return outcome ? std::string("accepted") : outcome.error().message;
}

// Members are initialised in order of declaration: signature_ signs payload_ with key_, so it has
// to stay last.
class SignedUpdateOfferTest : public ::testing::Test {
 protected:
  TestSigningKey key_;
  QByteArray payload_ = QByteArray::fromStdString(validManifestJson().dump());
  std::string signature_ = base64(key_.signer().sign(payload_));
};

TEST_F(SignedUpdateOfferTest, AValidOfferGivesItsManifest) {
  const auto manifest = verifySignedEnvelope(key_.envelope(payload_), key_.trusted());
  ASSERT_TRUE(manifest) << manifest.error().toText();
  EXPECT_EQ(manifest->build, 120);
  EXPECT_EQ(manifest->version, "1.2.0");
  EXPECT_EQ(manifest->publishedAt, QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC));
  EXPECT_EQ(manifest->installer.path, "app/windows/setup.exe");
  EXPECT_EQ(manifest->installer.size, 1000);
  // Keys other than the three are ignored.
  auto envelope = Json::parse(key_.envelope(payload_));
  envelope["comment"] = 5;
  EXPECT_TRUE(verifySignedEnvelope(envelope.dump(), key_.trusted()));
}

// envelope is a function because the key, payload and signature are made anew for each test and do
// not exist when the table is built. refusal is the message without the prefix that toText() adds.
struct EnvelopeCase {
  const char* name;
  std::function<std::string(const SignedUpdateOfferTest&, const TestSigningKey&,
                            const QByteArray& payload, const std::string& signature)>
      envelope;
  const char* refusal;
};

void PrintTo(const EnvelopeCase& item, std::ostream* out) { *out << item.name; }

// WithParamInterface adds only the parameter, since SignedUpdateOfferTest already brings
// ::testing::Test; TestWithParam would bring it a second time.
class EnvelopeRefusalTest : public SignedUpdateOfferTest,
                            public ::testing::WithParamInterface<EnvelopeCase> {};

// A payload of any bytes, signed properly by the test key.
std::string signedPayload(const TestSigningKey& key, const QByteArray& payload) {
  // A proper signature lets the bad payload get past the signature check to the payload checks.
  return envelopeText(key.signer().keyId(), base64(payload), base64(key.signer().sign(payload)));
}

// From KeyIdNumber on, each row spoils one part and keeps the others good enough that no other
// check refuses first.
const EnvelopeCase kEnvelopeCases[] = {
    {"NotJson", [](auto&, auto&, auto&, auto&) { return std::string("{\"key_id\": "); },
     "envelope is not JSON"},
    {"Empty", [](auto&, auto&, auto&, auto&) { return std::string(); }, "envelope is not JSON"},
    {"Array", [](auto&, auto&, auto&, auto&) { return std::string("[1, 2]"); },
     "envelope is not an object"},
    {"KeyIdNumber",
     [](auto&, auto&, auto& payload, auto& signature) {
       return envelopeText(7, base64(payload), signature);
     },
     "envelope fields are missing"},
    {"PayloadMissing",
     [](auto&, auto& key, auto&, auto& signature) {
       Json envelope{{"key_id", key.signer().keyId()}, {"signature", signature}};
       return envelope.dump();
     },
     "envelope fields are missing"},
    {"SignatureNull",
     [](auto&, auto& key, auto& payload, auto&) {
       return envelopeText(key.signer().keyId(), base64(payload), nullptr);
     },
     "envelope fields are missing"},
    {"UnknownKey",
     [](auto&, auto&, auto& payload, auto& signature) {
       return envelopeText("other-key", base64(payload), signature);
     },
     "key other-key is not trusted by this build"},
    {"PayloadNotBase64",
     [](auto&, auto& key, auto&, auto& signature) {
       return envelopeText(key.signer().keyId(), "%%%%", signature);
     },
     "envelope is not valid base64"},
    {"SignatureNotBase64",
     [](auto&, auto& key, auto& payload, auto&) {
       // Three characters without padding are not whole Base64, which works in groups of four.
       return envelopeText(key.signer().keyId(), base64(payload), "abc");
     },
     "envelope is not valid base64"},
    {"Signature63Bytes",
     [](auto&, auto& key, auto& payload, auto&) {
       // Valid Base64 of 63 bytes reaches the length check; a signature is 32 bytes of r and 32 of
       // s, so 64.
       return envelopeText(key.signer().keyId(), base64(payload), base64(QByteArray(63, 'x')));
     },
     "signature has the wrong length"},
    {"Signature65Bytes",
     [](auto&, auto& key, auto& payload, auto&) {
       return envelopeText(key.signer().keyId(), base64(payload), base64(QByteArray(65, 'x')));
     },
     "signature has the wrong length"},
    {"SignatureZero",
     [](auto&, auto& key, auto& payload, auto&) {
       // The length is right, but r and s are 0, which ECDSA does not allow.
       return envelopeText(key.signer().keyId(), base64(payload), base64(QByteArray(64, '\0')));
     },
     "signature does not verify"},
    {"PayloadChangedByOneByte",
     [](auto&, auto& key, auto& payload, auto& signature) {
       QByteArray changed = payload;
       // The new version has the same length and leaves valid JSON, so only the signature can
       // reveal the change.
       changed.replace("1.2.0", "1.2.1");
       return envelopeText(key.signer().keyId(), base64(changed), signature);
     },
     "signature does not verify"},
    {"SignedByAnotherKey",
     [](auto&, auto& key, auto& payload, auto&) {
       // A new pair under the same key id: the key is found, and the signature fails against its
       // point.
       const TestSigningKey other(key.signer().keyId());
       return other.envelope(payload);
     },
     "signature does not verify"},
    {"PayloadArray", [](auto&, auto& key, auto&, auto&) { return signedPayload(key, "[1]"); },
     "payload is not an object"},
    {"PayloadNotJson",
     [](auto&, auto& key, auto&, auto&) { return signedPayload(key, "schema: 1"); },
     "payload is not JSON"},
    {"PayloadNotUtf8",
     [](auto&, auto& key, auto&, auto&) {
       // C0 AF is an overlong form of a slash and not valid UTF-8, though the text around it is
       // well-formed JSON.
       return signedPayload(key, QByteArray("{\"version\": \"1.\xC0\xAF\"}"));
     },
     "payload is not JSON"},
    {"ManifestSchema2",
     [](auto&, auto& key, auto&, auto&) {
       // The changed manifest is signed afresh, so its schema is what gets refused.
       auto manifest = validManifestJson();
       manifest["schema"] = 2;
       return key.envelope(manifest);
     },
     "schema 2 is not supported"},
};

TEST_P(EnvelopeRefusalTest, IsRefusedWithItsReason) {
  const auto& item = GetParam();
  const auto envelope = item.envelope(*this, key_, payload_, signature_);
  const auto outcome = verifySignedEnvelope(envelope, key_.trusted());
  EXPECT_EQ(refusalOf(outcome), item.refusal) << envelope;
  if (!outcome)
    EXPECT_EQ(outcome.error().toText(), std::string("update manifest rejected: ") + item.refusal);
}

INSTANTIATE_TEST_SUITE_P(Envelopes, EnvelopeRefusalTest, ::testing::ValuesIn(kEnvelopeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A point of P-256 with its Y coordinate changed: not on the curve.
std::string offCurvePoint(const std::string& point) {
  QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(point));
  // Byte 64 is the last byte of Y. Flipping its lowest bit keeps the length and prefix right, so
  // only the curve check can refuse the point.
  bytes[64] = static_cast<char>(bytes[64] ^ 1);
  return base64(bytes);
}

TEST_F(SignedUpdateOfferTest, APinnedKeyThatIsNotAPointIsRefused) {
  const auto valid = key_.publicPoint();
  QByteArray compressed = QByteArray::fromBase64(QByteArray::fromStdString(valid));
  compressed[0] = 2;
  // A usable point is 65 bytes starting with 4. The first four rows have 64 bytes, 66 bytes, a
  // wrong prefix and no Base64, which are malformed. The last two have the right shape but are not
  // on the curve, the final one being X = 0, Y = 0.
  const struct {
    std::string point;
    const char* refusal;
  } cases[] = {
      {base64(QByteArray(64, '\4')), "pinned key is malformed"},
      {base64(QByteArray::fromBase64(QByteArray::fromStdString(valid)) + 'x'),
       "pinned key is malformed"},
      {base64(compressed), "pinned key is malformed"},
      {"not base64!", "pinned key is malformed"},
      {offCurvePoint(valid), "pinned key is not on the curve"},
      {base64(QByteArray(1, '\4') + QByteArray(64, '\0')), "pinned key is not on the curve"},
  };
  for (const auto& item : cases) {
    const auto key = trustedUpdateKey(item.point);
    ASSERT_FALSE(key) << item.point;
    EXPECT_EQ(key.error().message, item.refusal) << item.point;
    // The same refusal reaches the envelope's reader, after the signature's shape was checked.
    const TrustedUpdateKeys keys{{key_.signer().keyId(), item.point}};
    EXPECT_EQ(refusalOf(verifySignedEnvelope(key_.envelope(payload_), keys)), item.refusal);
  }
  EXPECT_TRUE(trustedUpdateKey(valid));
}

TEST_F(SignedUpdateOfferTest, TheVerificationIsPlainEcdsaWithoutALowSRule) {
  const auto key = trustedUpdateKey(key_.publicPoint());
  ASSERT_TRUE(key);
  const QByteArray signature = key_.signer().sign(payload_);
  EXPECT_TRUE(verifyEcdsaP256Sha256(payload_, signature, *key));
  EXPECT_FALSE(verifyEcdsaP256Sha256(payload_ + " ", signature, *key));
  EXPECT_FALSE(verifyEcdsaP256Sha256(payload_, signature.left(63), *key));

  // (r, n - s) is as valid as (r, s).
  std::unique_ptr<EC_GROUP, decltype(&EC_GROUP_free)> group(
      EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1), &EC_GROUP_free);
  std::unique_ptr<BIGNUM, decltype(&BN_free)> s(
      BN_bin2bn(reinterpret_cast<const unsigned char*>(signature.constData()) + 32, 32, nullptr),
      &BN_free);
  std::unique_ptr<BIGNUM, decltype(&BN_free)> flipped(BN_new(), &BN_free);
  // n is the order of the curve's group. It is odd, so n - s can never equal s and the new
  // signature differs.
  BN_sub(flipped.get(), EC_GROUP_get0_order(group.get()), s.get());
  QByteArray other = signature.left(32) + QByteArray(32, '\0');
  // Pads with leading zeros to 32 bytes, so a small n - s still fills the second half exactly.
  BN_bn2binpad(flipped.get(), reinterpret_cast<unsigned char*>(other.data()) + 32, 32);
  EXPECT_NE(other, signature);
  EXPECT_TRUE(verifyEcdsaP256Sha256(payload_, other, *key));
}

// The development build trusts the pair of scripts/make-test-keys: one key, a point of the curve,
// and offers the stand-in content host signs verify.
TEST(TrustedUpdateKeysTest, TheBuildTrustsOneKeyAndTheStandInSignsWithIt) {
  // Checked with ASSERT because the next line reads the first entry.
  ASSERT_EQ(trustedUpdateKeys().size(), 1u);
  const auto& [id, point] = *trustedUpdateKeys().begin();
  EXPECT_EQ(id, VESK_STANDIN_DEFAULT_UPDATE_KEY_ID);
  EXPECT_TRUE(trustedUpdateKey(point));
  const auto signer = standin::UpdateOfferSigner::fromKeyFile(VESK_STANDIN_DEFAULT_UPDATE_KEY, id);
  const auto payload = QByteArray::fromStdString(validManifestJson().dump());
  // No keys are passed, so the function's default ones are used, and they must match the key file
  // that signed this payload.
  const auto manifest = verifySignedEnvelope(signer.envelope(payload).dump());
  ASSERT_TRUE(manifest) << manifest.error().toText();
  EXPECT_EQ(manifest->build, 120);
}

}  // namespace
}  // namespace vesk::updates
