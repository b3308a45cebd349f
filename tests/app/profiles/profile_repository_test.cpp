/*
 * Runs the profile repository against a real database and a real configs folder in a temporary
 * directory, and checks what starting, storing, watching and deleting leave behind in rows, files
 * and log lines. Asking the provider for the repository is what starts it, so a start test seeds
 * rows and files first and calls repository() last. Tests of storing and deleting do it the other
 * way round, because the start sweep removes config files that have no row. The log capture and
 * the world are shared by the helpers, and results are compared as whole lists, so an extra file
 * or log line fails too.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "immutable_file.h"
#include "logging/log_printer.h"
#include "profiles/data/profile_providers.h"
#include "profiles/model/profile_mapping.h"
#include "profiles_test_support.h"

namespace vesk::profiles {
namespace {

using vesk::testing::setImmutable;

using foundation::LogLevel;
using foundation::ProfileEntriesCompanion;
using test::kT1;
using test::kT2;
using test::kT3;
using test::remoteCompanion;
using testing::await;

class ProfileRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VESK_REQUIRE_PRIVATE_KEYRING();
    testing::secureStoreEngine();
    testing::keepOnlyAUsableConfigKey();
  }
  void TearDown() override {
    // This runs before the members are destroyed, so the flags are off by the time world_ removes
    // its temporary folder; a file still immutable would stay on disk.
    for (const auto& file : immutable_) setImmutable(file, false);
    // Done after the test body, so a key that the test itself caused to be stored is covered too.
    test::rememberStoredKey();
  }

  // Waits for the provider, so the start work has finished, or has thrown, before the reference
  // comes back. The reference belongs to the current container: do not hold it across
  // world_.reset(), which destroys that container.
  ProfileRepository& repository() {
    return *await(world_.container().future(profileRepositoryProvider));
  }
  // Reads the data source alone and does not start the repository, which is what lets insertRow()
  // put rows in place before the start work runs.
  ProfileDataSource& source() { return *world_.container().read(profileDataSourceProvider); }
  void insertRow(ProfileEntriesCompanion companion) {
    await(source().insertProfileRow(std::move(companion)));
  }
  std::vector<foundation::ProfileEntry> rows() {
    return await(world_.db().select(world_.db().profileEntries));
  }
  // Covers the sealed, standby, legacy and legacy temp names of one profile. The content is no
  // valid config, which is enough for the start tests: they check which names survive, not what is
  // inside.
  void writeAllFilesOf(const std::string& id) {
    const auto stem = QString::fromStdString(id);
    for (const auto& suffix : {".enc", ".standby.enc", ".json", ".tmp.json"})
      world_.write(stem + suffix, "x");
  }
  // The path is recorded only once the flag is set, so TearDown clears exactly those files. False
  // means the flag could not be set here, and the caller has to skip.
  bool makeUndeletable(const QString& name) {
    if (!setImmutable(world_.config(name), true)) return false;
    immutable_.push_back(world_.config(name));
    return true;
  }

  // Declared first and therefore destroyed last: whatever the container and the database log while
  // world_ is torn down still finds the capture alive.
  testing::AuditedLog log_;
  test::ProfileWorld world_;
  std::vector<QString> immutable_;
};

// ---- start ----------------------------------------------------------------------------------

TEST_F(ProfileRepositoryTest, StartMakesTheConfigsFolderAndLeavesOneActiveProfileAlone) {
  insertRow(remoteCompanion("only", "Only", true));
  repository();
  EXPECT_TRUE(QFileInfo(world_.configs()).isDir());
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_TRUE(log_.lines(LogLevel::info).empty());
}

TEST_F(ProfileRepositoryTest, ThreeInactiveProfilesReduceToTheNewestMadeActive) {
  // The rows go in out of date order. Keeping the row inserted last would leave t2, so the test
  // passes only if the choice follows lastUpdate, where kT3 wins.
  insertRow(remoteCompanion("t1", "A", false, kT1));
  insertRow(remoteCompanion("t3", "C", false, kT3));
  insertRow(remoteCompanion("t2", "B", false, kT2));
  writeAllFilesOf("t1");
  writeAllFilesOf("t2");
  writeAllFilesOf("t3");
  repository();
  const auto remaining = rows();
  ASSERT_EQ(remaining.size(), 1u);
  EXPECT_EQ(remaining.front().id, "t3");
  EXPECT_TRUE(remaining.front().active);
  EXPECT_EQ(world_.files(), (QStringList{"t3.enc", "t3.json", "t3.standby.enc", "t3.tmp.json"}));
  EXPECT_EQ(log_.lines(LogLevel::info),
            std::vector<std::string>{
                "ProfileRepository: reducing 3 profiles to single-profile install; keeping [t3]"});
}

TEST_F(ProfileRepositoryTest, ThousandsOfProfilesAreCutDownInOneTransaction) {
  constexpr int kRows = 3000;
  auto& db = world_.db();
  // The captures of a coroutine lambda live in the lambda object, not in the coroutine frame.
  // Waiting inside the same full expression keeps that temporary alive until the last insert is
  // done.
  await(db.transaction([&db](foundation::DatabaseExecutor& tx) -> QCoro::Task<void> {
    for (int i = 0; i < kRows; ++i) {
      const std::string id = "p" + std::to_string(i);
      // Each row is one second newer than the one before, so p2999, at 10:49:59, is the single
      // newest and the one to keep.
      co_await tx.insert(db.profileEntries, remoteCompanion(id, id, false, kT1.addSecs(i)));
    }
  }));
  writeAllFilesOf("p0");
  writeAllFilesOf("p2999");
  // The first count has to arrive before the repository starts. A listener attached later could
  // see just the final 1, and the check for values in between would prove nothing.
  test::Deliveries<std::int64_t> count;
  count.listen(source().watchProfileCount());
  ASSERT_TRUE(count.waitFor(1));

  repository();
  // The count is delivered through the event loop and may come after the start has returned, so
  // wait for it instead of reading it at once.
  ASSERT_TRUE(testing::spinUntil([&] { return count.values.back() == 1; }));
  // Whoever watches the table sees it whole before and cut down after, nothing in between.
  for (const auto value : count.values) EXPECT_TRUE(value == kRows || value == 1) << value;
  const auto remaining = rows();
  ASSERT_EQ(remaining.size(), 1u);
  EXPECT_EQ(remaining.front().id, "p2999");
  EXPECT_TRUE(remaining.front().active);
  EXPECT_EQ(world_.files(),
            (QStringList{"p2999.enc", "p2999.json", "p2999.standby.enc", "p2999.tmp.json"}));
}

TEST_F(ProfileRepositoryTest, FilesOfNoProfileAreRemovedAtStartEachLogged) {
  // What a run that ended half way through a cut-down or an add leaves: files without a row.
  insertRow(remoteCompanion("kept", "K", true));
  writeAllFilesOf("kept");
  writeAllFilesOf("gone");
  world_.write("gone.enc.tmp", "x");
  // There is no late.enc beside it: a standby file without its primary has to be recognised as an
  // orphan by itself.
  world_.write("late.standby.enc", "x");
  // Two entries that must survive: a file whose suffix is not one of the config suffixes, and a
  // directory whose name does carry one.
  world_.write("notes.txt", "x");
  QDir().mkpath(world_.config("folder.enc"));

  repository();
  EXPECT_EQ(world_.files(), (QStringList{"folder.enc", "kept.enc", "kept.json", "kept.standby.enc",
                                         "kept.tmp.json", "notes.txt"}));
  auto lines = log_.lines(LogLevel::info);
  // The order of removal is not part of the check. After sorting, gone.enc.tmp comes before
  // gone.enc, because in the log text '.' sorts before the closing bracket.
  std::ranges::sort(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "ProfileRepository: removed config file of no profile [gone.enc.tmp]",
                       "ProfileRepository: removed config file of no profile [gone.enc]",
                       "ProfileRepository: removed config file of no profile [gone.json]",
                       "ProfileRepository: removed config file of no profile [gone.standby.enc]",
                       "ProfileRepository: removed config file of no profile [gone.tmp.json]",
                       "ProfileRepository: removed config file of no profile [late.standby.enc]"}));
}

TEST_F(ProfileRepositoryTest, ReductionKeepsTheActiveOrElseTheUsableProfile) {
  struct Case {
    const char* what;
    std::vector<ProfileEntriesCompanion> rows;
    std::string kept;
  };
  // Upload and download count together: 60 + 60 = 120 is over the total of 100, while either alone
  // would still fit. The expiry lies ten days ahead, so traffic is the sole reason the profile is
  // not usable.
  auto usedUp = [](ProfileEntriesCompanion c) {
    c.upload = std::optional<std::int64_t>(60);
    c.download = std::optional<std::int64_t>(60);
    c.total = std::optional<std::int64_t>(100);
    c.expire = std::optional<QDateTime>(QDateTime::currentDateTimeUtc().addDays(10));
    return c;
  };
  const std::vector<Case> cases{
      {"the active one is older",
       {remoteCompanion("old", "O", true, kT1), remoteCompanion("new", "N", false, kT3)},
       "old"},
      {"the newer one is used up",
       {remoteCompanion("old", "O", false, kT1), usedUp(remoteCompanion("new", "N", false, kT3))},
       "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    await(world_.db().deleteWhere(world_.db().profileEntries));
    for (const auto& row : c.rows) insertRow(row);
    // A new container makes repository() run the start work again. Without it the second case
    // would get the repository already started for the first, and its two rows would stay.
    world_.reset();
    repository();
    const auto remaining = rows();
    ASSERT_EQ(remaining.size(), 1u);
    EXPECT_EQ(remaining.front().id, c.kept);
    EXPECT_TRUE(remaining.front().active);
  }
}

TEST_F(ProfileRepositoryTest, OneInactiveProfileIsMadeActiveWithoutALogLine) {
  insertRow(remoteCompanion("only", "Only", false));
  writeAllFilesOf("only");
  repository();
  EXPECT_TRUE(rows().front().active);
  EXPECT_EQ(world_.files().size(), 4);
  // Looks at records of every level, not just info: activating a lone profile is no reduction and
  // must not be reported as one.
  EXPECT_TRUE(log_.records().empty());
}

TEST_F(ProfileRepositoryTest, AFailingStartFailsTheProviderWithTheProfileFailure) {
  // A file where the configs folder belongs.
  QFile blocker(world_.configs());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Waiting passes the provider's exception on to here. One of another type is not caught below
  // and fails the test through the framework.
  try {
    repository();
    FAIL() << "the repository started";
  } catch (const ProfileFailureException& error) {
    EXPECT_TRUE(std::holds_alternative<ProfileUnexpected>(error.failure()));
  }
}

// ---- storing --------------------------------------------------------------------------------

TEST_F(ProfileRepositoryTest, StoringSealsTheConfigRemovesLegacyFilesAndWritesTheRow) {
  // Started before the legacy files are written. In the other order the start sweep would remove
  // them as files of no profile, and the test would not show that storing removes them.
  auto& repo = repository();
  world_.write("p1.json", "legacy plaintext");
  world_.write("p1.tmp.json", "legacy temp");
  ASSERT_TRUE(
      await(repo.storeProfile("p1", false, "config one", remoteCompanion("p1", "P", true))));
  EXPECT_EQ(world_.files(), QStringList{"p1.enc"});
  EXPECT_EQ(world_.read("p1.enc").at(0), 1);
  EXPECT_FALSE(world_.read("p1.enc").contains("config one"));
  EXPECT_EQ(await(repo.loadSealedConfig("p1")), "config one");
  EXPECT_EQ(rows().size(), 1u);

  // With true the row exists already, so a companion that carries just the changed name is enough;
  // with false, above, the companion has to describe a complete new row.
  ASSERT_TRUE(
      await(repo.storeProfile("p1", true, "config two", ProfileEntriesCompanion{.name = "Q"})));
  EXPECT_EQ(await(repo.loadSealedConfig("p1")), "config two");
  EXPECT_EQ(rows().front().name, "Q");
  EXPECT_EQ(world_.files(), QStringList{"p1.enc"});
}

TEST_F(ProfileRepositoryTest, AFailedWriteLeavesTheRowAsItWas) {
  auto& repo = repository();
  ASSERT_TRUE(await(repo.storeProfile("p1", false, "config", remoteCompanion("p1", "P", true))));
  // A folder in the way of the sealed file: the write fails before the row is touched.
  QDir().mkpath(world_.config("p2.enc"));
  // The file inside keeps the folder from being removed as an empty one to make room for the
  // sealed file.
  QFile(world_.config("p2.enc/keep")).open(QIODevice::WriteOnly);
  const auto stored =
      await(repo.storeProfile("p2", false, "config", remoteCompanion("p2", "Other", true)));
  ASSERT_FALSE(stored);
  EXPECT_TRUE(std::holds_alternative<ProfileUnexpected>(stored.error()));
  EXPECT_EQ(rows().size(), 1u);
  // The rejected row asked to be active. That p1 still is shows the failure came before any switch
  // of the active profile.
  EXPECT_TRUE(rows().front().active);
}

TEST_F(ProfileRepositoryTest, WatchedProfilesMapRowsAndReportUnreadableOnesAsFailures) {
  auto& repo = repository();
  test::Deliveries<ProfileRepository::Result<std::vector<ProfileEntity>>> all;
  test::Deliveries<ProfileRepository::Result<std::optional<ProfileEntity>>> active;
  all.listen(repo.watchAllProfiles());
  active.listen(repo.watchActiveProfile());
  ASSERT_TRUE(all.waitFor(1) && active.waitFor(1));
  EXPECT_TRUE(all.values.back()->empty());
  // There are two layers here: the outer result tells success from failure, the inner optional
  // tells whether a profile is active. The star reaches the optional, so this expects a success
  // without an active profile.
  EXPECT_FALSE(*active.values.back());

  ASSERT_TRUE(await(repo.storeProfile("p1", false, "c", remoteCompanion("p1", "P", true))));
  ASSERT_TRUE(testing::spinUntil([&] { return active.values.back() && *active.values.back(); }));
  EXPECT_EQ(profileId(**active.values.back()), "p1");
  EXPECT_EQ(await(repo.profileById("p1")).has_value(), true);
  EXPECT_FALSE(await(repo.profileById("nope")));

  // Goes through the data source, past the repository, to plant an override that cannot be parsed.
  // The row itself stays valid for the database, so it is the mapping to an entity that fails.
  await(source().updateProfileRow(
      "p1", ProfileEntriesCompanion{.userOverride = std::optional<std::string>("not json")}));
  ASSERT_TRUE(testing::spinUntil([&] { return !active.values.back(); }));
  ASSERT_TRUE(testing::spinUntil([&] { return !all.values.back(); }));
  EXPECT_TRUE(std::holds_alternative<ProfileUnexpected>(active.values.back().error()));
  // Both streams have failed by now, yet the list holds one line: the watcher of all profiles adds
  // none at error level.
  EXPECT_EQ(log_.lines(LogLevel::error),
            std::vector<std::string>{"ProfileRepository: error watching active profile"});
  // The unreadable row arrives as a failed result among the values; neither stream reports it
  // through its error callback.
  EXPECT_TRUE(all.errors.empty() && active.errors.empty());
}

// ---- deleting -------------------------------------------------------------------------------

TEST_F(ProfileRepositoryTest, DeletingAProfileRemovesItsRowAndEveryFile) {
  auto& repo = repository();
  ASSERT_TRUE(await(repo.storeProfile("p1", false, "c", remoteCompanion("p1", "P", true))));
  ASSERT_TRUE(await(repo.storeStandbyConfig("p1", "s")));
  world_.write("p1.json", "legacy");
  world_.write("p1.tmp.json", "legacy");
  // This id has no row, but the start sweep has already run, so the file can be lost only if the
  // deletion reaches beyond the files of p1.
  world_.write("other.enc", "kept");
  ASSERT_TRUE(await(repo.deleteProfile("p1", true)));
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(world_.files(), QStringList{"other.enc"});
}

TEST_F(ProfileRepositoryTest, DeletingWithoutAStandbyFileLogsNothing) {
  auto& repo = repository();
  ASSERT_TRUE(await(repo.storeProfile("p1", false, "c", remoteCompanion("p1", "P", true))));
  world_.write("p1.json", "legacy");
  // Drops what starting and storing logged, so the check below judges the deletion alone. The
  // absent standby and temp files must not count as failed removals.
  log_.clear();
  ASSERT_TRUE(await(repo.deleteProfile("p1", true)));
  EXPECT_TRUE(world_.files().isEmpty());
  EXPECT_TRUE(log_.records().empty());
}

TEST_F(ProfileRepositoryTest, AFileThatCannotBeDeletedIsLoggedAndTheDeletionStillSucceeds) {
  auto& repo = repository();
  ASSERT_TRUE(await(repo.storeProfile("p1", false, "c", remoteCompanion("p1", "P", true))));
  world_.write("p1.json", "legacy");
  world_.write("p1.tmp.json", "legacy");
  if (!makeUndeletable("p1.json")) GTEST_SKIP() << "files cannot be made undeletable here";
  log_.clear();
  ASSERT_TRUE(await(repo.deleteProfile("p1", true)));
  EXPECT_TRUE(rows().empty());
  // Only the locked file is left. One failed removal stops neither the removal of the sealed and
  // temp files nor that of the row.
  EXPECT_EQ(world_.files(), QStringList{"p1.json"});
  EXPECT_EQ(log_.lines(LogLevel::warning),
            std::vector<std::string>{"ProfileRepository: failed to remove legacy plaintext config "
                                     "for [p1]: FileSystemError"});
}

// One run through the store with the app's own log file, which the log audit reads as well.
TEST_F(ProfileRepositoryTest, ARunWithAFileLogWritesNoSecret) {
  const QString logFile = testing::auditLogFile("app.log");
  foundation::initLogging(std::make_shared<foundation::FileLogPrinter>(logFile.toStdString()));
  auto& repo = repository();
  constexpr char kToken[] = "vesk://import/RepositoryRunSourceToken0042";
  testing::rememberSecret(kToken);
  auto companion =
      profileToCompanion(RemoteProfile{.id = "p9",
                                       .active = true,
                                       .name = "Run",
                                       .url = "https://sub.example.com/sub/run-secret-path-0042",
                                       .lastUpdate = kT1,
                                       .sourceToken = kToken});
  // Only the path part is registered, so it is the path that must stay out of the log, not the
  // whole url text.
  testing::rememberSecret("run-secret-path-0042");
  ASSERT_TRUE(await(repo.storeProfile("p9", false, "run config", companion)));
  const auto profile = await(repo.profileById("p9"));
  ASSERT_TRUE(profile);
  // Logs the entity's text on purpose, so the audit sees what textOf() makes of the url and the
  // source token.
  foundation::namedLogger("profiles").info("stored " + foundation::textOf(*profile));
  // Seven bytes are too few for a sealed config, so opening fails as tooShort, which puts the
  // discarding message into the log as well.
  world_.write("p9.standby.enc", "damaged");
  EXPECT_FALSE(await(repo.loadSealedConfig("p9", ConfigSlot::standby)));
  ASSERT_TRUE(await(repo.deleteProfile("p9", true)));
  // Takes the file printer out of use before the file is read back, and keeps later tests from
  // writing to it.
  foundation::initLogging(std::make_shared<foundation::ConsoleLogPrinter>());

  QFile file(logFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  // An empty log would hold no secret either. These two lines prove that the run really wrote to
  // the file.
  EXPECT_TRUE(written.contains("stored ProfileEntity.remote(id: p9"));
  EXPECT_TRUE(written.contains("could not be opened (tooShort); discarding"));
}

}  // namespace
}  // namespace vesk::profiles
