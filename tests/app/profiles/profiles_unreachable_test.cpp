/*
 * Checks that loading, storing and the migration of legacy files report an error and leave files
 * and rows untouched when the key for the configs cannot be read. The bus address is set once for
 * the suite, ahead of the first use of the secure store, and each test then works in its own
 * temporary world. Most checks compare complete file lists, so both a lost file and a leftover one
 * are noticed.
 */
#include <gtest/gtest.h>

#include "preferences/shared_preferences.h"
#include "profiles/config/active_config.h"
#include "profiles/config/config_at_rest_migration.h"
#include "profiles/data/profile_providers.h"
#include "profiles_test_support.h"

namespace vesk::profiles {
namespace {

using foundation::LogLevel;
using test::remoteCompanion;
using testing::await;

// The secure store cannot be reached (nothing listens at the session bus address this program
// sets before anything connects): configurations are reported unavailable and kept, never
// deleted.
class SecureStoreUnavailableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Has to come before the engine is created: a session bus connection takes its address when it
    // is opened, and a later change would not reach it. The setting holds for the whole process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vesk-no-session-bus");
    testing::secureStoreEngine();
  }

  ProfileRepository& repository() {
    return *await(world_.container().future(profileRepositoryProvider));
  }

  testing::AuditedLog log_;
  test::ProfileWorld world_;
};

TEST_F(SecureStoreUnavailableTest, StoredFilesAreKeptEvenWhenTheyCouldNotBeOpened) {
  // Three bytes are too few for a sealed config. With a readable key this file would be discarded
  // as tooShort, so it survives only if the missing key is noticed before the content is judged.
  world_.write("p1.enc", "abc");
  world_.write("p1.standby.enc", QByteArray(64, '\x01'));
  // The row has to be there before the repository starts, or the start sweep would remove both
  // files as belonging to no profile.
  await(world_.container()
            .read(profileDataSourceProvider)
            ->insertProfileRow(remoteCompanion("p1", "P1", true)));
  auto& repo = repository();
  for (const auto slot : {ConfigSlot::primary, ConfigSlot::standby}) {
    EXPECT_EQ(await(repo.loadSealedConfig("p1", slot)),
              std::unexpected(ProfileFailure(ProfileConfigUnreadable{})));
  }
  // The key line appears once per slot: a failed read of the key is not remembered, and the second
  // load asks the store again.
  EXPECT_EQ(log_.lines(LogLevel::error),
            (std::vector<std::string>{
                "ConfigKeyStore: config key unavailable (SecureStoreError)",
                "ProfileRepository: stored config for [p1] could not be opened (keyUnavailable); "
                "keeping it, the key was unreadable",
                "ConfigKeyStore: config key unavailable (SecureStoreError)",
                "ProfileRepository: stored config for [p1.standby] could not be opened "
                "(keyUnavailable); keeping it, the key was unreadable"}));
  EXPECT_EQ(world_.files(), (QStringList{"p1.enc", "p1.standby.enc"}));

  auto preferences =
      foundation::SharedPreferences::open(QDir(world_.dataDir()).filePath("prefs.json"));
  // Selects the standby slot, whose file exists but cannot be opened. The answer must be that the
  // stored config is unavailable, with both files still in place afterwards.
  await(preferences->setString(kActiveConfigSlotKey, "standby"));
  EXPECT_EQ(await(resolveActiveConfig(*preferences, repo, "p1",
                                      foundation::namedLogger("ConnectionRepository"))),
            std::unexpected(std::string(kStoredConfigUnavailable)));
  EXPECT_EQ(world_.files(), (QStringList{"p1.enc", "p1.standby.enc"}));
}

TEST_F(SecureStoreUnavailableTest, StoringWritesNothingAndLeavesTheRow) {
  auto& repo = repository();
  await(world_.container()
            .read(profileDataSourceProvider)
            ->insertProfileRow(remoteCompanion("p1", "Before", true)));
  const auto stored = await(repo.storeProfile(
      "p1", true, "new config", foundation::ProfileEntriesCompanion{.name = "After"}));
  EXPECT_EQ(stored, std::unexpected(ProfileFailure(ProfileConfigUnreadable{})));
  EXPECT_EQ(await(repo.storeStandbyConfig("p1", "standby")),
            std::unexpected(ProfileFailure(ProfileConfigUnreadable{})));
  // Neither a sealed file nor a plaintext or half-written one may appear when sealing fails.
  EXPECT_TRUE(world_.files().isEmpty());
  // The old name shows that the row is not updated once sealing has failed; otherwise it would
  // describe a config that was never stored.
  EXPECT_EQ(await(world_.db().select(world_.db().profileEntries)).front().name, "Before");
}

TEST_F(SecureStoreUnavailableTest, LegacyPlaintextStaysForTheNextLaunch) {
  world_.write("B.json", "legacy");
  // A has a sealed file beside its legacy one, B has the legacy one alone. Without the key nobody
  // can tell whether A.enc opens, so A.json may be the last readable copy and has to stay too.
  const auto sealedElsewhere = QByteArray(40, '\x01');
  world_.write("A.enc", sealedElsewhere);
  world_.write("A.json", "legacy of A");
  // Built from the providers directly, without starting the repository: A and B have no rows, so
  // the start sweep would remove their files before the migration saw them.
  ConfigAtRestMigration migration(world_.container().read(profilePathResolverProvider),
                                  world_.container().read(profileConfigCipherProvider),
                                  world_.dataDir());
  // Returns normally although both files fail. Each failure becomes a warning of its own, and the
  // first does not keep the second file from being tried.
  await(migration.sealLegacyConfigs());
  EXPECT_EQ(world_.files(), (QStringList{"A.enc", "A.json", "B.json"}));
  auto warnings = log_.lines(LogLevel::warning);
  std::ranges::sort(warnings);  // in the folder's listing order
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "config_migration: could not seal legacy config for [A]: ConfigCipherException",
                "config_migration: could not seal legacy config for [B]: ConfigCipherException"}));
}

}  // namespace
}  // namespace vesk::profiles
