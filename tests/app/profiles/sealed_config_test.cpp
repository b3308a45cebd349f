/*
 * Checks how a profile's configuration is sealed into bytes, opened again, kept as a file per slot
 * and chosen for a connection. The first tests call the cipher directly; the next ones place files
 * in the test world's folder, load them through the repository, and compare the result, the log
 * and whether the file survived. The last ones add a preference that names the slot and resolve
 * the configuration through it. A sealed text is tied to its stem, p1 for the primary slot and
 * p1.standby for the standby one, so sealing and opening must name the same stem.
 */
#include <gtest/gtest.h>

#include "cipher_outage.h"
#include "preferences/shared_preferences.h"
#include "profiles/config/active_config.h"
#include "profiles/data/profile_providers.h"
#include "profiles_test_support.h"

namespace vesk::profiles {
namespace {

using foundation::LogLevel;
using testing::await;

constexpr char kConfig[] = R"({"outbounds":[{"type":"vless","uuid":"11111111-2222"}]})";

class SealedConfigTest : public ::testing::Test {
 protected:
  // The members, world_ included, are built before this runs. Tests ask for the cipher and the
  // repository only afterwards, so the key store is prepared by the time a key is needed.
  void SetUp() override {
    VESK_REQUIRE_PRIVATE_KEYRING();
    testing::secureStoreEngine();
    testing::keepOnlyAUsableConfigKey();
  }
  void TearDown() override { test::rememberStoredKey(); }

  // Looked up on each call and not kept in a member, so that after world_.reset() a test gets the
  // cipher and repository of the new container. References taken before a reset must not be used
  // after it.
  ProfileConfigCipher& cipher() { return *world_.container().read(profileConfigCipherProvider); }
  ProfileRepository& repository() {
    return *await(world_.container().future(profileRepositoryProvider));
  }
  QByteArray seal(const std::string& text, const std::string& stem) {
    return await(cipher().sealConfig(text, stem));
  }
  // Every case here is the file's own fault, never the cipher's (std::get fails the test then).
  std::expected<std::string, ConfigCipherRejection> open(const QByteArray& bytes,
                                                         const std::string& stem) {
    auto opened = await(cipher().openSealedConfig(bytes, stem));
    if (opened) return std::move(*opened);
    return std::unexpected(std::get<ConfigCipherRejection>(opened.error()));
  }

  // Declared before world_, so it is constructed first and destroyed last and is there for the
  // whole life of the world.
  testing::AuditedLog log_;
  test::ProfileWorld world_;
};

TEST_F(SealedConfigTest, SealedTextsOpenAgainUnderTheirStem) {
  const std::vector<std::string> texts{"", "a", kConfig, "ÿ 日本語 🚀", std::string(1 << 20, 'x')};
  for (const auto& text : texts) {
    const auto sealed = seal(text, "p1");
    // Sealing adds 29 bytes: the version byte, a 12-byte nonce and a 16-byte tag at the end. The
    // empty text thus gives 29 bytes and "a" gives 30, with the ciphertext starting at index 13.
    EXPECT_EQ(static_cast<std::size_t>(sealed.size()), 29 + text.size());
    EXPECT_EQ(sealed.at(0), 1);
    EXPECT_EQ(open(sealed, "p1"), text);
  }
  // A fresh nonce for every seal.
  EXPECT_NE(seal(kConfig, "p1").mid(1, 12), seal(kConfig, "p1").mid(1, 12));
}

TEST_F(SealedConfigTest, AnyChangedByteOrAnotherStemFailsAuthentication) {
  const auto sealed = seal("short config", "p1");
  // Starts behind the version byte and the nonce. The 12 characters seal to 41 bytes, so indexes
  // 13 to 40 cover the whole ciphertext and the tag.
  for (qsizetype i = 13; i < sealed.size(); ++i) {
    // A copy for each turn, so that exactly one byte differs from the sealed original.
    QByteArray flipped = sealed;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x80);
    EXPECT_EQ(open(flipped, "p1"), std::unexpected(ConfigCipherRejection::authFailed)) << i;
  }
  // The bytes are untouched here; the stem alone makes authentication fail, which keeps a file
  // from being passed off as the other slot's.
  EXPECT_EQ(open(sealed, "p1.standby"), std::unexpected(ConfigCipherRejection::authFailed));
  // One byte less than the sealed form of an empty text, so the length is refused before anything
  // is decrypted.
  EXPECT_EQ(open(sealed.left(28), "p1"), std::unexpected(ConfigCipherRejection::tooShort));
  QByteArray version = sealed;
  // The version is judged before the tag, so a file of another format is reported as such and not
  // as a failed authentication.
  version[0] = 2;
  EXPECT_EQ(open(version, "p1"), std::unexpected(ConfigCipherRejection::unsupportedVersion));
  // Sealing takes any bytes; UTF-8 is checked only on opening, once authentication has succeeded.
  EXPECT_EQ(open(seal("\xff\xfe", "p1"), "p1"), std::unexpected(ConfigCipherRejection::notUtf8));
}

TEST_F(SealedConfigTest, StrictUtf8RefusesWhatIsNotWellFormed) {
  for (const std::string good : {"", "plain", "é", "日本", "🚀", "\xef\xbb\xbf bom"})
    EXPECT_TRUE(isStrictUtf8(good)) << good;
  // In order: a lone continuation byte, overlong forms of two and three bytes, a surrogate, a
  // value just above U+10FFFF, a lead byte that is not allowed, a sequence cut short, and a bad
  // byte after good text.
  for (const std::string bad : {"\x80", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
                                "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xe6\x97", "a\xff"})
    EXPECT_FALSE(isStrictUtf8(bad));
}

// Every crafted file is rejected without a crash, and deleted (the next fetch replaces it).
TEST_F(SealedConfigTest, CraftedFilesAreRejectedAndDiscarded) {
  auto& repo = repository();
  const auto good = seal(kConfig, "p1");
  QByteArray flippedTag = good;
  // The last byte belongs to the tag, while index 13 below is the first byte of the ciphertext.
  // One changed bit in either must be enough.
  flippedTag[flippedTag.size() - 1] = static_cast<char>(flippedTag.back() ^ 1);
  QByteArray flippedText = good;
  flippedText[13] = static_cast<char>(flippedText[13] ^ 1);
  QByteArray version = good;
  version[0] = 2;
  struct Case {
    const char* what;
    QByteArray bytes;
    ConfigSlot slot;
    // The word the log gives in brackets; it is compared literally below, so renaming a rejection
    // in the log breaks these cases.
    const char* reason;
  };
  // The filler byte of the last case matters: 0x01 passes as the version, so the 4096 bytes get as
  // far as authentication. Another value would be rejected as an unsupported version.
  const std::vector<Case> cases{
      {"empty", QByteArray(), ConfigSlot::primary, "tooShort"},
      {"28 bytes", good.left(28), ConfigSlot::primary, "tooShort"},
      {"version 2", version, ConfigSlot::primary, "unsupportedVersion"},
      {"tag changed", flippedTag, ConfigSlot::primary, "authFailed"},
      {"ciphertext changed", flippedText, ConfigSlot::primary, "authFailed"},
      {"primary file in the standby slot", good, ConfigSlot::standby, "authFailed"},
      {"not UTF-8 inside", seal("\xc3\x28 broken", "p1"), ConfigSlot::primary, "notUtf8"},
      {"random bytes", QByteArray(4096, '\x01'), ConfigSlot::primary, "authFailed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The error lines are compared as a complete list, so those of the previous case must be gone.
    log_.clear();
    const QString file = c.slot == ConfigSlot::primary ? "p1.enc" : "p1.standby.enc";
    world_.write(file, c.bytes);
    const auto loaded = await(repo.loadSealedConfig("p1", c.slot));
    // The caller gets the same failure for every case; only the log tells the reasons apart.
    EXPECT_EQ(loaded, std::unexpected(ProfileFailure(ProfileConfigUnreadable{})));
    const std::string stem = c.slot == ConfigSlot::primary ? "p1" : "p1.standby";
    EXPECT_EQ(log_.lines(LogLevel::error),
              std::vector<std::string>{"ProfileRepository: stored config for [" + stem +
                                       "] could not be opened (" + c.reason + "); discarding"});
    EXPECT_FALSE(world_.exists(file));
  }
}

// A cipher that cannot run says nothing against the file: it stays and opens once the cipher
// runs again.
TEST_F(SealedConfigTest, AFileIsKeptWhenTheCipherCannotRun) {
  auto& repo = repository();
  // Sealed before the outage begins, because sealing needs a working cipher too.
  const auto good = seal(kConfig, "p1");
  world_.write("p1.enc", good);
  log_.clear();
  {
    // The outage lasts as long as this object, so the closing brace ends it and the load at the
    // end of the test can succeed.
    testing::CipherOutage outage;
    EXPECT_EQ(await(repo.loadSealedConfig("p1")),
              std::unexpected(ProfileFailure(ProfileConfigUnreadable{})));
    // A failed seal must leave nothing behind, which the check for the standby file below
    // confirms.
    EXPECT_EQ(await(repo.storeStandbyConfig("p1", "standby text")),
              std::unexpected(ProfileFailure(
                  ProfileUnexpected{.error = "the cipher could not be set up", .stackTrace = {}})));
  }
  EXPECT_EQ(log_.lines(LogLevel::error),
            std::vector<std::string>{"ProfileRepository: stored config for [p1] could not be "
                                     "opened (cipher fault: the cipher could not be set up); "
                                     "keeping it"});
  // Comparing the bytes, not just the existence, shows that the file was not rewritten either.
  EXPECT_EQ(world_.read("p1.enc"), good);
  EXPECT_FALSE(world_.exists("p1.standby.enc"));
  EXPECT_EQ(await(repo.loadSealedConfig("p1")), kConfig);
}

TEST_F(SealedConfigTest, StoredConfigsLoadPerSlotAndMissingOnesAreReported) {
  auto& repo = repository();
  ASSERT_TRUE(await(repo.storeStandbyConfig("p1", "standby text")));
  EXPECT_TRUE(log_.contains("standby config sealed for [p1]"));
  EXPECT_TRUE(world_.exists("p1.standby.enc"));
  EXPECT_EQ(await(repo.loadSealedConfig("p1", ConfigSlot::standby)), "standby text");

  // The slot defaults to primary, and a stored standby config does not stand in for it. A missing
  // file gives the caller the same failure as an unreadable one, but is logged as a warning and
  // not as an error.
  EXPECT_EQ(await(repo.loadSealedConfig("p1")),
            std::unexpected(ProfileFailure(ProfileConfigUnreadable{})));
  EXPECT_EQ(log_.lines(LogLevel::warning),
            std::vector<std::string>{"ProfileRepository: no stored config for [p1]"});
}

TEST_F(SealedConfigTest, FilesSealedUnderAReplacedKeyFailAndAreDiscarded) {
  world_.write("p1.enc", seal(kConfig, "p1"));
  // The profile's row: a file of no profile would go at the start before it could be read.
  await(world_.container()
            .read(profileDataSourceProvider)
            ->insertProfileRow(test::remoteCompanion("p1", "P1", true)));
  // The order matters: the file is sealed under the old key, that key is remembered and then
  // forgotten, and only then does the world start anew. The files outlast the reset, so the new
  // key meets the old file, fails authentication as with a damaged file, and the file is deleted.
  test::rememberStoredKey();
  testing::forgetConfigKey();
  world_.reset();  // a new launch makes a new key
  EXPECT_FALSE(await(repository().loadSealedConfig("p1")));
  EXPECT_TRUE(log_.contains("stored config for [p1] could not be opened (authFailed); discarding"));
  EXPECT_FALSE(world_.exists("p1.enc"));
}

class ActiveConfigTest : public SealedConfigTest {
 protected:
  void SetUp() override {
    // Must come first: the lines after it already use the container, and the base prepares the key
    // store.
    SealedConfigTest::SetUp();
    preferences_ = foundation::SharedPreferences::open(QDir(world_.dataDir()).filePath("p.json"));
    // The files these cases write are the profile p1's.
    await(world_.container()
              .read(profileDataSourceProvider)
              ->insertProfileRow(test::remoteCompanion("p1", "P1", true)));
  }
  // No text removes the key altogether, which is a different case from storing an empty string.
  void setSlot(const std::optional<std::string>& text) {
    if (text)
      await(preferences_->setString(kActiveConfigSlotKey, *text));
    else
      await(preferences_->remove(kActiveConfigSlotKey));
  }
  // The logger's name is the prefix of the resolver's lines in the expected logs, which sets them
  // apart from the repository's own.
  std::expected<ActiveConfig, std::string> resolve() {
    return await(resolveActiveConfig(*preferences_, repository(), "p1",
                                     foundation::namedLogger("ConnectionRepository")));
  }

  std::shared_ptr<foundation::SharedPreferences> preferences_;
};

TEST_F(ActiveConfigTest, ThePreferenceChoosesTheSlot) {
  world_.write("p1.enc", seal("primary text", "p1"));
  world_.write("p1.standby.enc", seal("standby text", "p1.standby"));
  // Case and surrounding white space are ignored, but a space inside the word is not, so "stand
  // by" means primary like an empty, unset or other value. Both files exist and are sound, so the
  // slot found is the one chosen and not a fallback.
  const std::vector<std::pair<std::optional<std::string>, ConfigSlot>> cases{
      {"standby", ConfigSlot::standby},   {" STANDBY ", ConfigSlot::standby},
      {"Standby\n", ConfigSlot::standby}, {"primary", ConfigSlot::primary},
      {"", ConfigSlot::primary},          {"stand by", ConfigSlot::primary},
      {std::nullopt, ConfigSlot::primary}};
  for (const auto& [text, slot] : cases) {
    setSlot(text);
    const auto resolved = resolve();
    ASSERT_TRUE(resolved) << text.value_or("none");
    EXPECT_EQ(resolved->slot, slot);
    EXPECT_EQ(resolved->config, slot == ConfigSlot::standby ? "standby text" : "primary text");
  }
}

TEST_F(ActiveConfigTest, AnUnusableStandbyFallsBackToThePrimaryAndClearsThePreference) {
  world_.write("p1.enc", seal("primary text", "p1"));
  setSlot("standby");
  const auto resolved = resolve();
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->slot, ConfigSlot::primary);
  EXPECT_EQ(resolved->config, "primary text");
  // With the preference gone, the next resolve goes straight to the primary slot and does not try
  // the standby again.
  EXPECT_FALSE(preferences_->containsKey(kActiveConfigSlotKey));
  EXPECT_EQ(log_.lines(LogLevel::warning),
            (std::vector<std::string>{
                "ProfileRepository: no stored config for [p1.standby]",
                "ConnectionRepository: no usable [standby] config; falling back to the primary "
                "slot"}));

  // A damaged standby file counts as unusable too, and goes.
  world_.write("p1.standby.enc", "damaged");
  // Needed again because the first resolve removed the preference. The 7 bytes of "damaged" are
  // too short to be a sealed file, so the load discards them and the fallback runs once more.
  setSlot("standby");
  EXPECT_EQ(resolve()->slot, ConfigSlot::primary);
  EXPECT_FALSE(world_.exists("p1.standby.enc"));
}

// The fallback goes one way only, from standby to primary. A sound standby file lies ready here
// and is still not used while the primary slot is chosen.
TEST_F(ActiveConfigTest, WithoutAUsableSlotTheUserIsToldToRefresh) {
  world_.write("p1.standby.enc", seal("standby text", "p1.standby"));
  setSlot(std::nullopt);
  EXPECT_EQ(resolve(), std::unexpected(std::string(kStoredConfigUnavailable)));
  // On the primary slot nothing else is tried.
  EXPECT_EQ(log_.lines(LogLevel::warning),
            std::vector<std::string>{"ProfileRepository: no stored config for [p1]"});
  setSlot("standby");
  // Replaces the sound file, which would otherwise load. Now the standby fails as too short and
  // the primary is missing, and the user gets the same message as before.
  world_.write("p1.standby.enc", "x");
  EXPECT_EQ(resolve(), std::unexpected(std::string(kStoredConfigUnavailable)));
}

}  // namespace
}  // namespace vesk::profiles
