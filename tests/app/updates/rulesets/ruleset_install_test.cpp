/*
 * Installs downloaded sets over a folder that holds the built-in one and checks the three
 * outcomes: installed, refused and staged. Each outcome is read from the returned status and its
 * detail text, and mostly also from the log, the folders and the saved state. The refusal tests
 * spoil one thing at a time and expect the installed set to stay as it was. The staging tests make
 * renames fail, and one of them goes on to the next launch, where the settlement moves the staged
 * set in.
 */
#include <gtest/gtest.h>

#include <functional>

#include "captured_log.h"
#include "event_loop.h"
#include "ruleset_test_support.h"
#include "updates/rulesets/ruleset_install.h"
#include "updates/rulesets/ruleset_settlement.h"

namespace vesk::updates {
namespace {

using namespace testing;
using foundation::LogLevel;
using vesk::testing::await;
using vesk::testing::CapturedLog;

// Keeps the order of `names`, which the refusal cases rely on when they spoil a download by
// position. A name the set does not have throws from the map lookup.
DownloadedRulesets downloadsOf(const RulesetSet& set, const std::vector<std::string>& names) {
  DownloadedRulesets downloads;
  for (const auto& name : names) downloads.emplace_back(name, set.file(name));
  return downloads;
}

RulesetInstallResult install(const RulesetFixture& fixture, const RulesetSet& set,
                             const DownloadedRulesets& downloads,
                             std::shared_ptr<RulesetFileSystem> files = realRulesetFileSystem()) {
  auto result =
      await(installDownloadedRulesets(fixture.store(std::move(files)), set.manifest, downloads));
  // An error is not the same as a refusal: a refused set comes back as a status that the tests
  // compare, while an error throws and fails the test.
  if (!result) throw std::runtime_error(result.error());
  return *result;
}

TEST(RulesetInstallTest, InstallsANewerSet) {
  RulesetFixture fixture;
  fixture.installBuiltIn();
  // A rejected version from before must still be listed after the install has written its pending
  // version.
  fixture.writeState({.rejected = {"old"}});
  const auto next = fixture.set("2025-06-01", "next");
  CapturedLog log;
  // All three files are made from another seed, so none matches the copy on disk and the detail
  // says 3.
  EXPECT_EQ(install(fixture, next, downloadsOf(next, kSetNames())),
            (RulesetInstallResult{RulesetInstallStatus::installed, "3 changed"}));
  EXPECT_TRUE(log.has("ruleset_store", "rule-sets 2025-06-01 installed (3 changed)"));
  EXPECT_TRUE(fixture.holds(next));
  // Compares the text of the MANIFEST byte for byte, which is stricter than `holds`, where version
  // and digests are enough.
  EXPECT_EQ(readBytes(fixture.rulesets() + "/MANIFEST"),
            QByteArray::fromStdString(encodeRulesetManifest(next.manifest)));
  EXPECT_EQ(fixture.state(), (RulesetState{.pending = "2025-06-01", .rejected = {"old"}}));
  // The exact list also shows that no .tmp copy is left behind.
  EXPECT_EQ(folderEntries(fixture.rulesets()), kSetFolderEntries());
}

TEST(RulesetInstallTest, ANewerSetWithNoChangedFileReplacesOnlyTheManifest) {
  RulesetFixture fixture;
  fixture.installBuiltIn();
  // Same files and digests under a later version. The download list can be empty because the
  // copies on disk already are the listed ones.
  RulesetSet next = fixture.builtIn();
  next.manifest.version = "2025-06-01";
  EXPECT_EQ(install(fixture, next, {}),
            (RulesetInstallResult{RulesetInstallStatus::installed, "0 changed"}));
  EXPECT_TRUE(fixture.holds(next));
  EXPECT_EQ(fixture.state().pending, "2025-06-01");
}

struct Refusal {
  const char* name;
  // Changes the set, the downloads or the folders so that one check fails while the rest of the
  // input stays good.
  std::function<void(RulesetSet&, DownloadedRulesets&, const RulesetFixture&)> spoil;
  std::string reason;
};

TEST(RulesetInstallTest, RefusesASetThatFailsACheckAndChangesNothing) {
  // Position 1 is local-names.srs and the last one is private-networks.srs, which is why the
  // reasons name those files. A version must be strictly newer: an equal one is refused, and a
  // plain 2025-06-01 counts as older than 2025-06-01T12:00:00Z.
  const std::vector<Refusal> cases{
      {"another schema", [](auto& set, auto&, const auto&) { set.manifest.schema = 2; },
       "schema 2, this build loads 1"},
      {"another file list", [](auto& set, auto&, const auto&) { set.manifest.files.pop_back(); },
       "file list differs from this build's"},
      {"bytes of an unlisted file",
       [](auto&, auto& downloads, const auto&) { downloads.emplace_back("extra.srs", "x"); },
       "bytes for a file the manifest does not list"},
      {"unreadable version", [](auto& set, auto&, const auto&) { set.manifest.version = "next"; },
       "unreadable version"},
      {"rejected before",
       [](auto&, auto&, const auto& f) { f.writeState({.rejected = {"2025-06-01"}}); },
       "version was rejected before"},
      {"the installed version",
       [](auto&, auto&, const auto& f) { f.install(f.set("2025-06-01", "same")); },
       "not newer than the installed 2025-06-01"},
      {"an older version",
       [](auto&, auto&, const auto& f) { f.install(f.set("2025-06-01T12:00:00Z", "later")); },
       "not newer than the installed 2025-06-01T12:00:00Z"},
      {"a download that does not match its digest",
       [](auto&, auto& downloads, const auto&) { downloads[1].second = "other bytes"; },
       "local-names.srs does not match its digest"},
      {"a file not downloaded whose copy on disk differs",
       [](auto&, auto& downloads, const auto&) { downloads.pop_back(); },
       "private-networks.srs was not downloaded and the copy on disk is not the listed one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RulesetFixture fixture;
    fixture.installBuiltIn();
    auto next = fixture.set("2025-06-01", "next");
    auto downloads = downloadsOf(next, kSetNames());
    // Runs before the snapshots below, since some cases write a state or install another set;
    // taken earlier, the snapshots would differ from the folders even if the install changed
    // nothing.
    c.spoil(next, downloads, fixture);
    const auto entries = folderEntries(fixture.rulesets());
    const auto installed = fixture.installedManifest();
    const auto state = fixture.state();
    CapturedLog log;
    EXPECT_EQ(install(fixture, next, downloads),
              (RulesetInstallResult{RulesetInstallStatus::refused, c.reason}));
    // The list must hold this one warning and no other. The version comes from the spoiled
    // manifest, as one case replaces it with unreadable text.
    EXPECT_EQ(log.lines(LogLevel::warning),
              std::vector<std::string>{"ruleset_store: rule-set download " + next.manifest.version +
                                       " refused: " + c.reason});
    EXPECT_EQ(folderEntries(fixture.rulesets()), entries);
    EXPECT_EQ(fixture.installedManifest(), installed);
    EXPECT_EQ(fixture.state(), state);
  }
}

// A copy that cannot be written, or does not read back as written, refuses the set and the
// copies written before it go.
TEST(RulesetInstallTest, ACopyThatCannotBeWrittenRefusesTheSet) {
  // `file` is the temporary name a copy is written under before it is renamed into place, so these
  // failures come before an installed file is replaced.
  struct Case {
    bool garble;
    const char* file;
    const char* message;
  };
  for (const auto& c :
       {Case{false, "local-names.srs.tmp", "disk full"},
        Case{true, "private-networks.srs.tmp", "read back differs from what was written"}}) {
    SCOPED_TRACE(c.message);
    RulesetFixture fixture;
    fixture.installBuiltIn();
    const auto next = fixture.set("2025-06-01", "next");
    auto files = std::make_shared<ScriptedFileSystem>();
    (c.garble ? files->garbleWritesTo : files->refuseWritesTo) = {c.file};
    // The reason carries the full path of the copy and the message of the failed step, so both
    // kinds of failure read the same way.
    EXPECT_EQ(install(fixture, next, downloadsOf(next, kSetNames()), files),
              (RulesetInstallResult{RulesetInstallStatus::refused,
                                    "could not write " + fixture.rulesets().toStdString() + "/" +
                                        c.file + ": " + c.message}));
    EXPECT_TRUE(fixture.holds(fixture.builtIn()));
    EXPECT_EQ(folderEntries(fixture.rulesets()), kSetFolderEntries());
  }
}

// A file in use stages the whole set; rulesets/ keeps the installed set whole until the next
// launch moves the staged one in.
TEST(RulesetInstallTest, AFileInUseStagesTheWholeSetAndLeavesTheInstalledOneWhole) {
  RulesetFixture fixture;
  fixture.installBuiltIn();
  fixture.writeState({.rejected = {"x"}});
  const auto next = fixture.set("2025-06-01", "next");
  auto files = std::make_shared<ScriptedFileSystem>();
  // Matches the final name and not local-names.srs.tmp, so writing the copies works and the
  // failure comes at the replacement.
  files->refuseRenamesTo = {"local-names.srs"};
  CapturedLog log;
  EXPECT_EQ(install(fixture, next, downloadsOf(next, kSetNames()), files),
            (RulesetInstallResult{RulesetInstallStatus::staged, "1 files in use"}));
  EXPECT_TRUE(log.has("ruleset_store",
                      "rule-sets 2025-06-01 staged for the next launch: local-names.srs could "
                      "not be replaced"));
  // The other two files could be replaced, so a set that is still whole here means the install
  // leaves no mix of old and new files.
  EXPECT_TRUE(fixture.holds(fixture.builtIn()));
  EXPECT_EQ(folderEntries(fixture.rulesets()), kSetFolderEntries());
  // The staged folder has all the files and a MANIFEST, including those that were not in use, so
  // the next launch needs nothing from the download.
  EXPECT_EQ(folderEntries(fixture.staged()), kSetFolderEntries());
  EXPECT_EQ(fixture.store().readRulesetManifest(fixture.staged()), next.manifest);
  // No pending version yet, because the new set is not the installed one; the rejected list is
  // untouched.
  EXPECT_EQ(fixture.state(), (RulesetState{.rejected = {"x"}}));

  // The next launch installs it whole.
  log.clear();
  // This store uses the real file system, so the rename that failed before now goes through.
  ASSERT_TRUE(await(settleRulesetsAtStart(fixture.store())));
  EXPECT_TRUE(log.has("ruleset_store", "staged rule-sets 2025-06-01 installed (3 files)"));
  EXPECT_TRUE(fixture.holds(next));
  // The version becomes pending at this point, when the set is really in place.
  EXPECT_EQ(fixture.state().pending, "2025-06-01");
  EXPECT_FALSE(exists(fixture.staged()));
}

TEST(RulesetInstallTest, EveryFileInUseIsNamed) {
  RulesetFixture fixture;
  fixture.installBuiltIn();
  const auto next = fixture.set("2025-06-01", "next");
  auto files = std::make_shared<ScriptedFileSystem>();
  // The first and the last file are refused and the middle one is not. Both must be counted and
  // named, so the install may not stop at the first failure.
  files->refuseRenamesTo = {"ads.srs", "private-networks.srs"};
  CapturedLog log;
  EXPECT_EQ(install(fixture, next, downloadsOf(next, kSetNames()), files),
            (RulesetInstallResult{RulesetInstallStatus::staged, "2 files in use"}));
  EXPECT_TRUE(log.has("ruleset_store",
                      "rule-sets 2025-06-01 staged for the next launch: ads.srs, "
                      "private-networks.srs could not be replaced"));
  EXPECT_TRUE(fixture.holds(fixture.builtIn()));
}

}  // namespace
}  // namespace vesk::updates
