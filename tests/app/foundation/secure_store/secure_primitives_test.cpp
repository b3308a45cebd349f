#include <gtest/gtest.h>

#include <QByteArray>

#include "log_audit.h"
#include "secure_store/aes_gcm.h"
#include "secure_store/secret_bytes.h"
#include "secure_store/secure_random.h"

namespace vesk::foundation {
namespace {

SecretBytes secretFromHex(const char* hex) {
  QByteArray bytes = QByteArray::fromHex(hex);
  return SecretBytes::takeFrom(bytes);
}

class SecurePrimitivesTest : public ::testing::Test {
 protected:
  testing::AuditedLog log_;
};

// The AES-256 case with associated data from the published GCM test vectors.
TEST_F(SecurePrimitivesTest, AesGcmMatchesTheKnownVector) {
  const auto key =
      secretFromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
  const auto nonce = QByteArray::fromHex("cafebabefacedbaddecaf888");
  const auto plain = QByteArray::fromHex(
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6"
      "b525b16aedf5aa0de657ba637b39");
  const auto aad = QByteArray::fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
  const auto expected = QByteArray::fromHex(
      "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056"
      "828838c5f61e6393ba7a0abcc9f662"
      "76fc6ece0f4e1768cddf8853bb2d551b");

  const auto sealed = aesGcmSeal(key, nonce, plain, aad);
  EXPECT_EQ(sealed.toHex(), expected.toHex());
  EXPECT_EQ(aesGcmOpen(key, nonce, sealed, aad), std::optional<QByteArray>(plain));
}

TEST_F(SecurePrimitivesTest, AesGcmOpensNothingThatWasChanged) {
  const auto key = secureRandomSecret(kAesGcmKeySize);
  const auto nonce = secureRandomBytes(kAesGcmNonceSize);
  const QByteArray aad = "stem";
  const auto sealed = aesGcmSeal(key, nonce, "configuration", aad);
  ASSERT_EQ(sealed.size(), 13 + 16);

  for (qsizetype i = 0; i < sealed.size(); ++i) {
    QByteArray flipped = sealed;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x01);
    EXPECT_FALSE(aesGcmOpen(key, nonce, flipped, aad)) << "byte " << i;
  }
  EXPECT_FALSE(aesGcmOpen(key, nonce, sealed, "stem.standby"));
  EXPECT_FALSE(aesGcmOpen(secureRandomSecret(kAesGcmKeySize), nonce, sealed, aad));
  EXPECT_FALSE(aesGcmOpen(key, secureRandomBytes(kAesGcmNonceSize), sealed, aad));
  EXPECT_FALSE(aesGcmOpen(key, nonce, sealed.left(15), aad));
}

TEST_F(SecurePrimitivesTest, AesGcmSealsTheEmptyTextToATagAlone) {
  const auto key = secureRandomSecret(kAesGcmKeySize);
  const auto nonce = secureRandomBytes(kAesGcmNonceSize);
  const auto sealed = aesGcmSeal(key, nonce, {}, "id");
  EXPECT_EQ(sealed.size(), 16);
  EXPECT_EQ(aesGcmOpen(key, nonce, sealed, "id"), std::optional<QByteArray>(QByteArray()));
}

TEST_F(SecurePrimitivesTest, AesGcmRefusesKeysAndNoncesOfOtherSizes) {
  EXPECT_THROW(aesGcmSeal(secureRandomSecret(16), secureRandomBytes(12), "x", {}), AesGcmError);
  EXPECT_THROW(aesGcmSeal(secureRandomSecret(32), secureRandomBytes(16), "x", {}), AesGcmError);
  EXPECT_THROW(aesGcmOpen(secureRandomSecret(31), secureRandomBytes(12), QByteArray(20, 'x'), {}),
               AesGcmError);
}

TEST_F(SecurePrimitivesTest, RandomBytesHaveTheirSizeAndDiffer) {
  EXPECT_EQ(secureRandomBytes(12).size(), 12);
  EXPECT_EQ(secureRandomSecret(32).size(), 32u);
  EXPECT_NE(secureRandomBytes(32), secureRandomBytes(32));
  EXPECT_FALSE(secureRandomSecret(32) == secureRandomSecret(32));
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
