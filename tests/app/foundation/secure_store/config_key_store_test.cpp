/*
 * Tests the store that hands out the per-install configuration key, using a private keyring and a
 * log whose lines are counted. A test puts a value in the keyring or leaves it without one, asks
 * for the key through the provider, and compares the result with what the keyring holds
 * afterwards. The cases are a key made at first use, a stored key reused, requests that overlap,
 * and stored values that cannot serve as a key. Keys the tests receive are random, so checks
 * compare copies with each other or look at lengths.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include "keyring_support.h"
#include "log_audit.h"
#include "providers/providers.h"
#include "secure_store/config_key_store.h"
#include "secure_store/secure_random.h"

namespace vesk::foundation {
namespace {

using testing::await;

// Takes the length from the size, so zero bytes inside a key do not cut the text short.
std::string bytesText(const SecretBytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Each test starts from an install that never made a key, in the private keyring.
class ConfigKeyStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before forgetConfigKey, which would otherwise remove a key from a keyring that
    // is not the private one.
    VESK_REQUIRE_PRIVATE_KEYRING();
    testing::forgetConfigKey();
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp has skipped or failed, so the keyring is checked
    // again before anything is removed from it.
    if (testing::insidePrivateKeyring()) testing::forgetConfigKey();
  }

  std::shared_ptr<ConfigKeyStore> store() { return container_.read(configKeyStoreProvider); }
  // Passes each key it receives to rememberSecret before a test can use it; an absent key goes
  // back to the caller as it is.
  std::optional<SecretBytes> key() {
    auto key = await(store()->key());
    if (key) testing::rememberSecret(bytesText(*key));
    return key;
  }
  std::size_t count(LogLevel level, const std::string& line) const {
    return std::ranges::count(log_.lines(level), line);
  }

  // Declared before the container, so the log exists before any store is made and is still there
  // when the container ends.
  testing::AuditedLog log_;
  ProviderContainer container_;
};

TEST_F(ConfigKeyStoreTest, FirstRequestMakesAndStoresAKeyThatLaterRequestsReuse) {
  const auto first = key();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 32u);

  const auto stored = testing::storedConfigKey();
  ASSERT_TRUE(stored);
  testing::rememberSecret(stored->toStdString());
  // Base64 turns each group of three bytes into four characters: 32 bytes fill 11 groups, the last
  // one padded, which makes 44.
  EXPECT_EQ(stored->size(), 44);
  const auto decoded = QByteArray::fromBase64(stored->toLatin1());
  EXPECT_EQ(decoded.toStdString(), bytesText(*first));
  EXPECT_EQ(count(LogLevel::info, "ConfigKeyStore: generated a new per-install config key"), 1u);

  // Within a run the key is loaded once: a value changed behind the store's back is not read.
  testing::storeConfigKey(secureRandomBytes(32).value().toBase64());
  const auto second = key();
  ASSERT_TRUE(second);
  EXPECT_TRUE(*second == *first);
  // The single record is the line about the new key, so neither the second request nor the changed
  // keyring value led to another message.
  EXPECT_EQ(log_.records().size(), 1u);
}

TEST_F(ConfigKeyStoreTest, AKeyStoredEarlierIsUsedAsItIs) {
  const auto bytes = secureRandomBytes(32).value();
  testing::rememberSecret(bytes.toStdString());
  testing::storeConfigKey(bytes.toBase64());
  const auto loaded = key();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(bytesText(*loaded), bytes.toStdString());
  // Using an existing key is silent; a line here would mean that the store had replaced it or
  // found fault with it.
  EXPECT_TRUE(log_.records().empty());
}

TEST_F(ConfigKeyStoreTest, ConcurrentFirstRequestsShareOneLoadAndOneKey) {
  auto keys = store();
  // All three requests are made before the first await, so they overlap. If each loaded for
  // itself, each could find no key and make its own, and the last one stored would leave the other
  // callers with a key that is lost.
  auto a = keys->key();
  auto b = keys->key();
  auto c = keys->key();
  const auto first = await(std::move(a));
  const auto second = await(std::move(b));
  const auto third = await(std::move(c));
  ASSERT_TRUE(first && second && third);
  testing::rememberSecret(bytesText(*first));
  EXPECT_TRUE(*first == *second);
  EXPECT_TRUE(*first == *third);
  EXPECT_EQ(count(LogLevel::info, "ConfigKeyStore: generated a new per-install config key"), 1u);
  const auto stored = testing::storedConfigKey();
  ASSERT_TRUE(stored);
  EXPECT_EQ(QByteArray::fromBase64(stored->toLatin1()).toStdString(), bytesText(*first));
}

TEST_F(ConfigKeyStoreTest, AKeyOfTheWrongLengthGivesNoneAtEveryRequestAndStays) {
  // Valid Base64 of too few bytes, so the value gets past the decoding and is turned down for its
  // length alone.
  const QString sixteen = secureRandomBytes(16).value().toBase64();
  testing::storeConfigKey(sixteen);
  EXPECT_FALSE(key());
  EXPECT_FALSE(key());
  // Two requests give two lines: a failed load is not remembered as a key is, so the stored value
  // is checked again each time.
  EXPECT_EQ(count(LogLevel::error, "ConfigKeyStore: config key is 16 bytes, expected 32"), 2u);
  EXPECT_EQ(testing::storedConfigKey(), std::optional<QString>(sixteen));
}

// Replacing an unreadable stored key would make every sealed configuration unreadable for good;
// it stays, and there is no key until it is mended.
TEST_F(ConfigKeyStoreTest, AStoredValueThatIsNotBase64IsKeptAndGivesNoKey) {
  // The third sample has only one character outside the Base64 alphabet. By default fromBase64
  // skips such characters, so a lenient decoding would not notice it.
  for (const QString stored : {"not base64 at all!", "@@@@@@@@", "YWJj*GVm", "é"}) {
    SCOPED_TRACE(stored.toStdString());
    log_.clear();
    testing::storeConfigKey(stored);
    // A container for each sample gives each one a store that has loaded nothing yet; together
    // with the cleared log, this makes the counts below apply to one sample.
    ProviderContainer fresh;
    EXPECT_FALSE(await(fresh.read(configKeyStoreProvider)->key()));
    EXPECT_FALSE(await(fresh.read(configKeyStoreProvider)->key()));
    EXPECT_EQ(
        count(LogLevel::error, "ConfigKeyStore: stored config key is not valid base64; keeping it"),
        2u);
    EXPECT_EQ(count(LogLevel::info, "ConfigKeyStore: generated a new per-install config key"), 0u);
    EXPECT_EQ(testing::storedConfigKey(), std::optional<QString>(stored));
  }
}

TEST_F(ConfigKeyStoreTest, AnEmptyStoredValueCountsAsNoKey) {
  testing::storeConfigKey("");
  const auto made = key();
  ASSERT_TRUE(made);
  // Unlike the unreadable values above, this one is replaced: the line appears, and the keyring
  // afterwards holds the key that was returned.
  EXPECT_EQ(count(LogLevel::info, "ConfigKeyStore: generated a new per-install config key"), 1u);
  const auto stored = testing::storedConfigKey();
  ASSERT_TRUE(stored);
  EXPECT_EQ(QByteArray::fromBase64(stored->toLatin1()).toStdString(), bytesText(*made));
}

}  // namespace
}  // namespace vesk::foundation
