/*
 * Runs the migration that turns plaintext configs into sealed files, and checks the folder
 * contents and log lines it leaves. It has two passes: the first seals each X.json into X.enc
 * under the id X, the second deletes leftover temporary configs and a fixed list of files in the
 * data folder. The rule behind most cases is that a plaintext config goes only when a sealed copy
 * that opens stands in its place. Each call of migration() builds a new object over the same
 * folders and cipher, so repeated calls act like repeated launches.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "cipher_outage.h"
#include "profiles/config/config_at_rest_migration.h"
#include "profiles/data/profile_providers.h"
#include "profiles_test_support.h"

namespace vesk::profiles {
namespace {

using foundation::LogLevel;
using testing::await;

// The password is a distinctive string, so a search of the sealed bytes can show that no plaintext
// got through.
constexpr char kLegacyConfig[] =
    R"({"outbounds":[{"type":"trojan","password":"legacy-pw-31337"}]})";

// A copy of a configs folder, as a crash at one moment would have left it.
struct Snapshot {
  std::string step;
  // Held by pointer so that a Snapshot can be moved into a vector. The folder is deleted along
  // with its snapshot.
  std::unique_ptr<QTemporaryDir> dataDir = std::make_unique<QTemporaryDir>();
  QString configs() const { return QDir(dataDir->path()).filePath("configs"); }
};

// Copies plain files only, under the same "configs" subfolder, so a migration given the snapshot's
// data folder finds them where it looks.
Snapshot snapshotOf(const QString& configs, std::string step) {
  Snapshot snapshot{std::move(step)};
  QDir().mkpath(snapshot.configs());
  for (const auto& name : QDir(configs).entryList(QDir::Files))
    QFile::copy(QDir(configs).filePath(name), QDir(snapshot.configs()).filePath(name));
  return snapshot;
}

class ConfigAtRestMigrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VESK_REQUIRE_PRIVATE_KEYRING();
    testing::secureStoreEngine();
    testing::keepOnlyAUsableConfigKey();
    testing::rememberSecret("legacy-pw-31337");
  }
  void TearDown() override { test::rememberStoredKey(); }

  ProfileConfigCipher& cipher() { return *world_.container().read(profileConfigCipherProvider); }
  std::shared_ptr<ProfileConfigCipher> sharedCipher() {
    return world_.container().read(profileConfigCipherProvider);
  }
  // Without an argument the checkpoint is empty; the crash test passes one to look at the folder
  // between steps.
  ConfigAtRestMigration migration(ConfigAtRestMigration::Checkpoint checkpoint = {}) {
    return ConfigAtRestMigration(world_.container().read(profilePathResolverProvider),
                                 sharedCipher(), world_.dataDir(), std::move(checkpoint));
  }
  // A file that cannot be read counts as tooShort, so a missing file simply compares unequal to
  // the expected config. If the cipher failed to run instead of rejecting the file, std::get
  // throws and the test fails.
  std::expected<std::string, ConfigCipherRejection> openFile(const QString& file,
                                                             const std::string& id) {
    QFile sealed(file);
    if (!sealed.open(QIODevice::ReadOnly)) return std::unexpected(ConfigCipherRejection::tooShort);
    auto opened = await(cipher().openSealedConfig(sealed.readAll(), id));
    if (opened) return std::move(*opened);
    return std::unexpected(std::get<ConfigCipherRejection>(opened.error()));
  }
  // Sealing comes first, then the removal of leftovers.
  void runAll(ConfigAtRestMigration m) {
    await(m.sealLegacyConfigs());
    await(m.removeStalePlaintext());
  }
  void writeData(const QString& name) {
    const QString dir = QDir(world_.dataDir()).filePath("data");
    QDir().mkpath(dir);
    QFile file(QDir(dir).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"plain\":true}");
  }

  // Declared before world_, so it exists while the world is built and while it is torn down.
  testing::AuditedLog log_;
  test::ProfileWorld world_;
};

// One folder holds every kind of entry: A has both forms, B only plaintext, C is a temporary file,
// D and E are folders with file-like names. The first pass handles A and B and leaves C to the
// second.
TEST_F(ConfigAtRestMigrationTest, LegacyConfigsAreSealedOrDroppedBesideTheirSealedCopy) {
  const auto sealedA = await(cipher().sealConfig("newer config of A", "A"));
  // Run alone on a fresh keyring, that seal made the key and logged it; only the migration's own
  // lines are checked below.
  log_.clear();
  world_.write("A.enc", sealedA);
  world_.write("A.json", kLegacyConfig);
  world_.write("B.json", kLegacyConfig);
  world_.write("C.tmp.json", kLegacyConfig);
  // Folders whose names match the patterns must survive both passes.
  QDir().mkpath(world_.config("D.json"));
  QDir().mkpath(world_.config("E.tmp.json"));
  // Sealing A may have made the install's key; only the migration's own lines count here.
  log_.clear();

  await(migration().sealLegacyConfigs());
  // A's sealed copy holds a newer config than its plaintext, so sealing over it would lose data.
  // The bytes must be unchanged.
  EXPECT_EQ(world_.read("A.enc"), sealedA);
  EXPECT_EQ(openFile(world_.config("B.enc"), "B"), kLegacyConfig);
  EXPECT_FALSE(world_.read("B.enc").contains("legacy-pw"));
  EXPECT_EQ(world_.files(), (QStringList{"A.enc", "B.enc", "C.tmp.json", "D.json", "E.tmp.json"}));
  // Only B is reported; dropping A's plaintext writes no info line.
  EXPECT_EQ(log_.lines(LogLevel::info),
            std::vector<std::string>{"config_migration: sealed legacy config for [B]"});

  log_.clear();
  await(migration().removeStalePlaintext());
  EXPECT_EQ(world_.files(), (QStringList{"A.enc", "B.enc", "D.json", "E.tmp.json"}));
  EXPECT_EQ(log_.lines(LogLevel::info),
            std::vector<std::string>{"config_migration: removed stale plaintext C.tmp.json"});
  EXPECT_TRUE(log_.lines(LogLevel::warning).empty());
}

TEST_F(ConfigAtRestMigrationTest, ANameThatIsNotTextIsSkippedWithAWarningAndTheRestGoOn) {
  world_.write("B.json", kLegacyConfig);
  world_.write("C.tmp.json", kLegacyConfig);
  // Bytes no encoding can show: a name only another program could have made.
  const std::string odd = world_.configs().toStdString() + "/\xff\xfe-odd.json";
  // Written through the standard library, which passes the raw bytes of the name on as they are.
  std::ofstream(odd) << kLegacyConfig;
  // The rest of the test means nothing unless the file system accepted this name.
  ASSERT_TRUE(std::filesystem::exists(odd));
  log_.clear();

  runAll(migration());
  EXPECT_EQ(openFile(world_.config("B.enc"), "B"), kLegacyConfig);
  EXPECT_FALSE(QFileInfo::exists(world_.config("B.json")));
  EXPECT_FALSE(QFileInfo::exists(world_.config("C.tmp.json")));
  EXPECT_TRUE(std::filesystem::exists(odd));
  // Both passes ran over the folder, yet exactly one warning is expected.
  EXPECT_EQ(log_.lines(LogLevel::warning),
            std::vector<std::string>{
                "config_migration: skipped a file in the configs folder whose name is not valid "
                "text"});
}

TEST_F(ConfigAtRestMigrationTest, StalePlaintextFilesGoInTheirOrderAndAbsentOnesLogNothing) {
  // With no data files present the run must leave no record at any level.
  runAll(migration());
  EXPECT_TRUE(log_.records().empty());

  for (const auto& name : ConfigAtRestMigration::staleFileNames()) writeData(name);
  // Shows that removal goes by the listed names and not by the .json ending.
  writeData("keep-me.json");
  await(migration().removeStalePlaintext());
  EXPECT_EQ(log_.lines(LogLevel::info),
            (std::vector<std::string>{
                "config_migration: removed stale plaintext current-config.json",
                "config_migration: removed stale plaintext debug-profile-config.json",
                "config_migration: removed stale plaintext debug-built-config.json",
                "config_migration: removed stale plaintext goroutine-start.log",
                "config_migration: removed stale plaintext goroutine-stop.log"}));
  EXPECT_EQ(QDir(QDir(world_.dataDir()).filePath("data")).entryList(QDir::Files),
            QStringList{"keep-me.json"});
}

TEST_F(ConfigAtRestMigrationTest, ASecondLaunchFindsNothingToDo) {
  world_.write("B.json", kLegacyConfig);
  runAll(migration());
  log_.clear();
  // B.enc without a B.json beside it is a finished state: nothing is sealed again and nothing is
  // logged.
  runAll(migration());
  EXPECT_TRUE(log_.records().empty());
  EXPECT_EQ(world_.files(), QStringList{"B.enc"});
}

// A sealed file that does not open is no copy of the configuration: the plaintext is sealed over
// it instead of being deleted.
TEST_F(ConfigAtRestMigrationTest, APlaintextBesideADamagedSealedFileIsSealedOverIt) {
  // Unlike A in the first test, this sealed file is rejected on opening, so it gives no reason to
  // drop the plaintext.
  world_.write("A.enc", "damaged beyond repair, not a sealed file");
  world_.write("A.json", kLegacyConfig);
  await(migration().sealLegacyConfigs());
  EXPECT_EQ(openFile(world_.config("A.enc"), "A"), kLegacyConfig);
  EXPECT_EQ(world_.files(), QStringList{"A.enc"});
}

// A sealed copy that cannot be judged, because the cipher cannot run, is not sealed over, and no
// plaintext goes.
TEST_F(ConfigAtRestMigrationTest, NothingChangesWhileTheCipherCannotRun) {
  // Sealed before the outage begins, because this step itself needs a working cipher.
  const auto sealedA = await(cipher().sealConfig("newer config of A", "A"));
  world_.write("A.enc", sealedA);
  world_.write("A.json", kLegacyConfig);
  world_.write("B.json", kLegacyConfig);
  log_.clear();
  {
    // The outage lasts until the end of this block. It causes a fault, which says nothing about
    // the sealed file, whereas a rejection would allow sealing over it.
    testing::CipherOutage outage;
    await(migration().sealLegacyConfigs());
  }
  EXPECT_EQ(world_.read("A.enc"), sealedA);
  EXPECT_EQ(world_.files(), (QStringList{"A.enc", "A.json", "B.json"}));
  // In the folder's listing order.
  EXPECT_THAT(log_.lines(LogLevel::warning),
              ::testing::UnorderedElementsAre(
                  "config_migration: could not seal legacy config for [A]: ConfigCipherFault",
                  "config_migration: could not seal legacy config for [B]: ConfigCipherFault"));
}

// What does not open again after sealing (here: bytes that are not UTF-8) stays in plaintext.
TEST_F(ConfigAtRestMigrationTest, AConfigThatDoesNotOpenAgainStaysInPlaintext) {
  world_.write("E.json", "\xff\xfe not text");
  await(migration().sealLegacyConfigs());
  // No E.enc remains either: a sealed file that fails its check is not left beside the plaintext.
  EXPECT_EQ(world_.files(), QStringList{"E.json"});
  EXPECT_EQ(log_.lines(LogLevel::warning),
            std::vector<std::string>{
                "config_migration: could not seal legacy config for [E]: SealVerificationError"});
}

// Every state a crash can leave behind still holds the configuration, and the next launch ends
// with it sealed.
TEST_F(ConfigAtRestMigrationTest, ACrashBetweenAnyTwoStepsLosesNothing) {
  world_.write("B.json", kLegacyConfig);
  std::vector<Snapshot> snapshots;
  snapshots.push_back(snapshotOf(world_.configs(), "before"));
  // The callback runs after each completed step and copies the folder as it is at that moment.
  // With the copy taken before the start, one config and two steps give three snapshots.
  await(migration([&](std::string_view step, const std::string& id) {
          EXPECT_EQ(id, "B");
          snapshots.push_back(snapshotOf(world_.configs(), std::string(step)));
        }).sealLegacyConfigs());
  ASSERT_EQ(snapshots.size(), 3u);
  EXPECT_EQ(snapshots[1].step, "sealed file written");
  EXPECT_EQ(snapshots[2].step, "plaintext removed");

  // A crash inside the write leaves a part of the temporary file, never a part of B.enc.
  Snapshot torn = snapshotOf(snapshots[0].configs(), "torn temporary file");
  const auto sealed = await(cipher().sealConfig(kLegacyConfig, "B"));
  QFile tmp(QDir(torn.configs()).filePath("B.enc.tmp"));
  ASSERT_TRUE(tmp.open(QIODevice::WriteOnly));
  // The first 20 bytes stand for an interrupted write. B.json is still whole here, since this
  // snapshot is copied from the one taken before the start.
  tmp.write(sealed.left(20));
  tmp.close();
  snapshots.push_back(std::move(torn));

  for (const auto& snapshot : snapshots) {
    SCOPED_TRACE(snapshot.step);
    const QDir configs(snapshot.configs());
    QFile plain(configs.filePath("B.json"));
    // At least one whole copy must exist in each state. Before sealing and in the torn case that
    // is B.json, after "plaintext removed" it is B.enc, and in between both are there.
    const bool plaintextWhole = plain.open(QIODevice::ReadOnly) && plain.readAll() == kLegacyConfig;
    EXPECT_TRUE(plaintextWhole || openFile(configs.filePath("B.enc"), "B") == kLegacyConfig);

    // Plays the next launch on the snapshot's own folder. The cipher is shared, because a B.enc
    // sealed earlier has to open with the same key.
    ConfigAtRestMigration again(ProfilePathResolver{snapshot.dataDir->path()}, sharedCipher(),
                                snapshot.dataDir->path());
    await(again.sealLegacyConfigs());
    EXPECT_EQ(openFile(configs.filePath("B.enc"), "B"), kLegacyConfig);
    EXPECT_FALSE(QFile::exists(configs.filePath("B.json")));
  }
}

}  // namespace
}  // namespace vesk::profiles
