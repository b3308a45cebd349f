/*
 * Checks the steps that bring a stored preferences file from any older layout up to version 7. The
 * parameterised test writes a file, runs the migration and compares the whole resulting JSON; the
 * MigrationLogTest cases look at the log lines, the errors and the state left after a failure. Two
 * entry points matter: PreferencesMigration throws when it fails, while runPreferencesMigration
 * logs the failure and clears the store, unless the failure was a write error, which it passes on.
 * A store must be opened after its file has been written and closed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "captured_log.h"
#include "event_loop.h"
#include "file_size_limit.h"
#include "preferences/preferences_migration.h"

namespace vesk::foundation {
namespace {

using testing::await;
using testing::CapturedLog;
using testing::FileSizeLimit;
using Json = nlohmann::json;

// The old texts of DNS strategies as the core bridge normalises them.
std::string normalize(const std::string& old) {
  if (old == "preferIpv4") return "prefer_ipv4";
  if (old == "ipv6_only") return "ipv6_only";
  return "";
}

struct MigrationCase {
  std::string name;
  Json before;
  Json after;
};

class PreferencesMigrationTest : public ::testing::TestWithParam<MigrationCase> {};

Json storeJson(const QString& path) {
  QFile file(path);
  // A file that is not there reads as an empty object, so the cases that expect everything cleared
  // hold whether the store deletes its file or writes {}.
  if (!file.open(QIODevice::ReadOnly)) return Json::object();
  return Json::parse(file.readAll().toStdString());
}

TEST_P(PreferencesMigrationTest, MigratesAFixtureOfAnOlderLayoutToSeven) {
  const auto& c = GetParam();
  QTemporaryDir dir;
  const auto path = QDir(dir.path()).filePath("shared_preferences.json");
  {
    // The inner block closes the file, and so flushes it, before the store opens the same path.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(c.before.dump()));
  }
  auto store = SharedPreferences::open(path);
  await(runPreferencesMigration(store, normalize));
  // The case name is printed here because the generated test names carry only an index: GoogleTest
  // does not allow the spaces these names contain.
  EXPECT_EQ(storeJson(path), c.after) << c.name;
}

const Json kBrowserKeys = {{"locale", "fa"}, {"silent_start", true}};

// A store without a version counts as layout 0. Steps run from the stored version up, so a key
// survives if its removal lies in an earlier step: block-ads disappears from a layout 1 store but
// stays in a layout 5 one. Some layout 0 keys are renamed first and removed later, as
// localDns-port becomes direct-port in step 0 and is gone by version 7. Versions of 7 and above
// change nothing, and negative ones, like values of the wrong type, end in an empty store.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PreferencesMigrationTest,
    ::testing::Values(
        MigrationCase{"empty store", Json::object(), {{"preferences_version", 7}}},
        MigrationCase{"layout 0 with tun mode and the old dns port",
                      {{"service-mode", "tun"}, {"localDns-port", 2053}, {"locale", "fa"}},
                      {{"locale", "fa"}, {"preferences_version", 7}}},
        MigrationCase{"layout 0 strategies survive only where no later step removes them",
                      {{"remote-domain-dns-strategy", "preferIpv4"},
                       {"direct-domain-dns-strategy", "ipv6_only"},
                       {"ipv6-mode", "x"},
                       {"enable-tun", true},
                       {"block-ads", true}},
                      {{"preferences_version", 7}}},
        MigrationCase{"layout 1 removes the warp keys",
                      {{"preferences_version", 1},
                       {"warp-license-key", "k"},
                       {"block-ads", false},
                       {"mtu", 1400}},
                      {{"preferences_version", 7}, {"mtu", 1400}}},
        MigrationCase{
            "layout 3 removes the test url once more",
            {{"preferences_version", 3}, {"connection-test-url", "http://x"}, {"mixed-port", 2334}},
            {{"preferences_version", 7}}},
        MigrationCase{"layout 5 removes the service mode",
                      {{"preferences_version", 5}, {"service-mode", "vpn"}, {"block-ads", true}},
                      {{"preferences_version", 7}, {"block-ads", true}}},
        MigrationCase{"layout 6 removes the port and dns keys",
                      {{"preferences_version", 6},
                       {"tproxy-port", 1},
                       {"strict-route", true},
                       {"silent_start", true}},
                      {{"preferences_version", 7}, {"silent_start", true}}},
        MigrationCase{"layout 7 is left alone",
                      {{"preferences_version", 7}, {"service-mode", "vpn"}},
                      {{"preferences_version", 7}, {"service-mode", "vpn"}}},
        MigrationCase{"a newer layout is left alone",
                      {{"preferences_version", 9}, {"mixed-port", 1}},
                      {{"preferences_version", 9}, {"mixed-port", 1}}},
        MigrationCase{"a key of the wrong type clears everything",
                      {{"service-mode", true}, {"locale", "fa"}},
                      Json::object()},
        // Once these made start-up count up from the stored version for good.
        MigrationCase{
            "the lowest version names no step and clears everything",
            {{"preferences_version", std::numeric_limits<std::int64_t>::min()}, {"locale", "fa"}},
            Json::object()},
        MigrationCase{"a version far below zero names no step and clears everything",
                      {{"preferences_version", -10'000'000'000}, {"silent_start", true}},
                      Json::object()},
        MigrationCase{"a version just below zero names no step and clears everything",
                      {{"preferences_version", -1}, {"service-mode", "vpn"}},
                      Json::object()}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Pairs a store built from given JSON with a captured log, so that a test can check both what the
// migration changed and what it said.
class MigrationLogTest : public ::testing::Test {
 protected:
  std::shared_ptr<SharedPreferences> storeWith(const Json& json) {
    const auto path = QDir(dir.path()).filePath("shared_preferences.json");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::fromStdString(json.dump()));
    // Without the close the bytes could still sit in QFile's buffer when the store reads the path.
    file.close();
    return SharedPreferences::open(path);
  }
  QTemporaryDir dir;
  CapturedLog log;
};

TEST_F(MigrationLogTest, StepZeroLogsEachChange) {
  auto store = storeWith({{"service-mode", "systemProxy"},
                          {"remote-domain-dns-strategy", "preferIpv4"},
                          {"localDns-port", 2053},
                          {"preferences_version", 0}});
  await(PreferencesMigration(store, normalize).migratePreferences());
  // The changes are logged in the step's own order: the service mode, then the DNS strategy, then
  // the port. That is neither the order of the keys above nor the sorted order in which the JSON
  // object holds them.
  const std::vector<std::string> expected{
      "PreferencesMigration: migrating from v[0] to v[7]",
      "PreferencesMigration: step [0](v1)",
      "PreferencesMigrationStep0: changing service-mode from [systemProxy] to [system-proxy]",
      "PreferencesMigrationStep0: changing [remote-domain-dns-strategy] = [preferIpv4] to "
      "[remote-dns-domain-strategy] = [prefer_ipv4]",
      "PreferencesMigrationStep0: changing [localDns-port] to [direct-port]",
      "PreferencesMigration: step [1](v2)"};
  const auto lines = log.lines(LogLevel::debug);
  // Must stop the test when there are too few lines, since the next check takes the first six by
  // iterator.
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), expected);
  // rfind with position 0 gives 0 only when the line starts with this text; the measured time
  // after it varies.
  EXPECT_EQ(lines.back().rfind("PreferencesMigration: migration took [", 0), 0);
}

TEST_F(MigrationLogTest, NewerVersionLogsBothLinesAndRunsNothing) {
  auto store = storeWith({{"preferences_version", 9}});
  await(PreferencesMigration(store, normalize).migratePreferences());
  const auto lines = log.lines(LogLevel::debug);
  // Only the opening and the closing line appear, so no step ran. A store already at version 7
  // takes a shorter way and logs a single line instead.
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], "PreferencesMigration: migrating from v[9] to v[7]");
  EXPECT_EQ(lines[1].rfind("PreferencesMigration: migration took [", 0), 0);
}

TEST_F(MigrationLogTest, LatestVersionSaysSo) {
  auto store = storeWith({{"preferences_version", 7}});
  await(PreferencesMigration(store, normalize).migratePreferences());
  EXPECT_EQ(
      log.lines(LogLevel::debug),
      std::vector<std::string>{"PreferencesMigration: already using the latest version (v7)"});
}

TEST_F(MigrationLogTest, AFailedStepLogsAndClearsTheStore) {
  // Step 0 expects a text under service-mode, so the boolean makes it fail.
  auto store = storeWith({{"service-mode", true}, {"locale", "fa"}});
  await(runPreferencesMigration(store, normalize));
  EXPECT_EQ(log.lines(LogLevel::error),
            std::vector<std::string>{"bootstrap: preferences migration failed"});
  EXPECT_EQ(log.lines(LogLevel::info), std::vector<std::string>{"bootstrap: clearing preferences"});
  // locale was valid, yet it goes too: the clearing covers the whole store, not just the key at
  // fault.
  EXPECT_TRUE(store->keys().empty());
}

TEST_F(MigrationLogTest, ANegativeVersionFailsAtOnce) {
  auto store = storeWith({{"preferences_version", -9}, {"locale", "fa"}});
  // Called directly, the migration throws and leaves the values alone; clearing is done by
  // runPreferencesMigration. The single debug line shows that the version was refused before any
  // step began.
  EXPECT_THROW(await(PreferencesMigration(store, normalize).migratePreferences()),
               PreferenceMigrationError);
  EXPECT_EQ(log.lines(LogLevel::debug),
            std::vector<std::string>{"PreferencesMigration: migrating from v[-9] to v[7]"});
  EXPECT_EQ(store->getString("locale"), "fa");
}

// A layout-1 store the disk has no room to rewrite: the migration fails with the write's error
// and clears nothing, and the next start, with room again, migrates it.
TEST_F(MigrationLogTest, AWriteThatFailsLeavesTheFileForTheNextStart) {
  Json layoutOne = {{"preferences_version", 1}, {"warp-license-key", "k"}, {"locale", "fa"}};
  // The notes add 500 values of 60 characters, over 30,000 bytes. Removing the one warp key
  // therefore barely shrinks the file, and a limit of half its size is sure to stop the rewrite.
  for (int i = 0; i < 500; ++i) layoutOne["note-" + std::to_string(i)] = std::string(60, 'x');
  auto store = storeWith(layoutOne);
  const auto path = store->path();
  const auto before = [&] {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  {
    // The limit lasts for this block only, so the later attempt has room again.
    const FileSizeLimit limit(static_cast<rlim_t>(before.size() / 2));
    EXPECT_THROW(await(runPreferencesMigration(store, normalize)), PreferenceWriteError);
  }
  EXPECT_EQ(log.lines(LogLevel::error),
            std::vector<std::string>{"bootstrap: preferences migration failed"});
  // No line about clearing: a full disk says nothing against the stored values, so they must be
  // kept.
  EXPECT_TRUE(log.lines(LogLevel::info).empty());
  EXPECT_EQ(storeJson(path), layoutOne);
  // Memory has to match the file as well: the removal and the new version are both undone.
  EXPECT_EQ(store->getInt("preferences_version"), 1);
  EXPECT_EQ(store->getString("warp-license-key"), "k");

  // A fresh store read from the file stands for the next start, so nothing held in memory by the
  // first one can help.
  auto next = SharedPreferences::open(path);
  await(runPreferencesMigration(next, normalize));
  // The expected result is derived from the input, which also proves that all 500 notes came
  // through.
  Json migrated = layoutOne;
  migrated.erase("warp-license-key");
  migrated["preferences_version"] = 7;
  EXPECT_EQ(storeJson(path), migrated);
}

TEST_F(MigrationLogTest, AnInterruptedMigrationResumesAtTheFirstUnfinishedStep) {
  auto store = storeWith({{"preferences_version", 4}, {"direct-dns-domain-strategy", "x"}});
  await(PreferencesMigration(store, normalize).migratePreferences());
  const auto lines = log.lines(LogLevel::debug);
  // Step n leads from version n to n + 1, so a stored 4 means steps 0 to 3 are done and the first
  // step logged, right after the opening line, is [4](v5).
  EXPECT_EQ(lines[1], "PreferencesMigration: step [4](v5)");
  EXPECT_EQ(store->getInt("preferences_version"), 7);
}

}  // namespace
}  // namespace vesk::foundation
