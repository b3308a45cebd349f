/*
 * Exercises AES-GCM sealing and opening, the random source and the wiping secret holder. The tests
 * tell two ways of failing to open apart: authentication failure, where key, nonce, data or
 * associated data do not match, and cipher failure, where the operation could not be carried out.
 * Keys and nonces are mostly random, so the checks rest on round trips and sizes, with one fixed
 * vector to pin the exact output.
 */
#include <gtest/gtest.h>

#include <variant>

#include <QByteArray>

#include "cipher_outage.h"
#include "log_audit.h"
#include "secure_store/aes_gcm.h"
#include "secure_store/secret_bytes.h"
#include "secure_store/secure_random.h"

namespace vesk::foundation {
namespace {

// takeFrom empties the array it is given, so the decoded bytes go through a named local that it
// can change.
SecretBytes secretFromHex(const char* hex) {
  QByteArray bytes = QByteArray::fromHex(hex);
  return SecretBytes::takeFrom(bytes);
}

SecretBytes randomKey(std::size_t size = kAesGcmKeySize) {
  return secureRandomSecret(size).value();
}
QByteArray randomNonce(std::size_t size = kAesGcmNonceSize) {
  return secureRandomBytes(size).value();
}

// Requires a failed result before error() is read, which would be undefined behaviour on a text
// that did open. An opened text therefore counts as neither kind of failure.
bool isAuthenticationFailure(const std::expected<QByteArray, AesGcmOpenFailure>& opened) {
  return !opened && std::holds_alternative<AesGcmAuthenticationFailed>(opened.error());
}
bool isCipherFailure(const std::expected<QByteArray, AesGcmOpenFailure>& opened) {
  return !opened && std::holds_alternative<AesGcmCipherFailed>(opened.error());
}

class SecurePrimitivesTest : public ::testing::Test {
 protected:
  testing::AuditedLog log_;
};

// The AES-256 case with associated data from the published GCM test vectors.
TEST_F(SecurePrimitivesTest, AesGcmMatchesTheKnownVector) {
  const auto key =
      secretFromHex("fef312da011a298e5a9f32d53636861ad4669669c93304e5672b857861f61647");
  const auto nonce = QByteArray::fromHex("cafebabefacedbaddecaf888");
  const auto plain = QByteArray::fromHex(
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6"
      "b525b16aedf5aa0de657ba637b39");
  const auto aad = QByteArray::fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
  // 60 bytes of cipher text, as long as the plain text, followed by the 16-byte tag on the last
  // line.
  const auto expected = QByteArray::fromHex(
      "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056"
      "828838c5f61e6393ba7a0abcc9f662"
      "76fc6ece0f4e1768cddf8853bb2d551b");

  const auto sealed = aesGcmSeal(key, nonce, plain, aad).value();
  EXPECT_EQ(sealed.toHex(), expected.toHex());
  EXPECT_EQ(aesGcmOpen(key, nonce, sealed, aad).value(), plain);
}

TEST_F(SecurePrimitivesTest, AesGcmOpensNothingThatWasChanged) {
  const auto key = randomKey();
  const auto nonce = randomNonce();
  const QByteArray aad = "stem";
  const auto sealed = aesGcmSeal(key, nonce, "configuration", aad).value();
  // 13 bytes of text and a 16-byte tag make 29, so the loop below changes the text at indexes 0 to
  // 12 and the tag at 13 to 28.
  ASSERT_EQ(sealed.size(), 13 + 16);

  for (qsizetype i = 0; i < sealed.size(); ++i) {
    QByteArray flipped = sealed;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x01);
    EXPECT_TRUE(isAuthenticationFailure(aesGcmOpen(key, nonce, flipped, aad))) << "byte " << i;
  }
  EXPECT_TRUE(isAuthenticationFailure(aesGcmOpen(key, nonce, sealed, "stem.standby")));
  EXPECT_TRUE(isAuthenticationFailure(aesGcmOpen(randomKey(), nonce, sealed, aad)));
  EXPECT_TRUE(isAuthenticationFailure(aesGcmOpen(key, randomNonce(), sealed, aad)));
  // 15 bytes are too few to hold a tag, yet this must be reported as a failed authentication and
  // not as a cipher failure.
  EXPECT_TRUE(isAuthenticationFailure(aesGcmOpen(key, nonce, sealed.left(15), aad)));
}

TEST_F(SecurePrimitivesTest, AesGcmSealsTheEmptyTextToATagAlone) {
  const auto key = randomKey();
  const auto nonce = randomNonce();
  const auto sealed = aesGcmSeal(key, nonce, {}, "id").value();
  EXPECT_EQ(sealed.size(), 16);
  EXPECT_EQ(aesGcmOpen(key, nonce, sealed, "id").value(), QByteArray());
}

TEST_F(SecurePrimitivesTest, AesGcmRefusesKeysAndNoncesOfOtherSizes) {
  EXPECT_EQ(aesGcmSeal(randomKey(16), randomNonce(12), "x", {}).error(),
            AesGcmCipherFailed{"the key is not 32 bytes"});
  EXPECT_EQ(aesGcmSeal(randomKey(32), randomNonce(16), "x", {}).error(),
            AesGcmCipherFailed{"the nonce is not 12 bytes"});
  // A key of the wrong size says nothing about the bytes.
  EXPECT_TRUE(isCipherFailure(aesGcmOpen(randomKey(31), randomNonce(12), QByteArray(20, 'x'), {})));
}

TEST_F(SecurePrimitivesTest, ACipherThatCannotBeSetUpIsNoAuthenticationFailure) {
  const auto key = randomKey();
  const auto nonce = randomNonce();
  const auto sealed = aesGcmSeal(key, nonce, "configuration", "stem").value();
  // What needs a working cipher is made before this line; the outage lasts until the end of the
  // test, where its destructor restores the default lookup.
  testing::CipherOutage outage;
  const auto opened = aesGcmOpen(key, nonce, sealed, "stem");
  ASSERT_TRUE(isCipherFailure(opened));
  EXPECT_EQ(std::get<AesGcmCipherFailed>(opened.error()).reason, "the cipher could not be set up");
  EXPECT_EQ(aesGcmSeal(key, nonce, "configuration", "stem").error(),
            AesGcmCipherFailed{"the cipher could not be set up"});
}

TEST_F(SecurePrimitivesTest, RandomBytesHaveTheirSizeAndDiffer) {
  EXPECT_EQ(randomNonce(12).size(), 12);
  EXPECT_EQ(randomKey(32).size(), 32u);
  // 32 bytes make a chance repeat too unlikely to matter; very short values could collide and fail
  // the test at random.
  EXPECT_NE(randomNonce(32), randomNonce(32));
  EXPECT_FALSE(randomKey(32) == randomKey(32));
}

TEST_F(SecurePrimitivesTest, SecretBytesWipeTheirSourceAndThemselves) {
  QByteArray source = QByteArray::fromHex("00112233");
  auto secret = SecretBytes::takeFrom(source);
  EXPECT_TRUE(source.isEmpty());
  ASSERT_EQ(secret.size(), 4u);
  EXPECT_EQ(secret.data()[3], 0x33);

  SecretBytes copy = secret;
  EXPECT_TRUE(copy == secret);
  SecretBytes moved = std::move(copy);
  EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from secret holds nothing
  EXPECT_TRUE(moved == secret);
  moved.wipe();
  EXPECT_TRUE(moved.empty());
  // A wiped secret has length 0 and so no longer equals the 4-byte one.
  EXPECT_FALSE(moved == secret);

  QString text = "c2VjcmV0";
  wipeSecret(text);
  EXPECT_TRUE(text.isEmpty());
  std::string plain = "secret";
  wipeSecret(plain);
  EXPECT_TRUE(plain.empty());
}

}  // namespace
}  // namespace vesk::foundation
