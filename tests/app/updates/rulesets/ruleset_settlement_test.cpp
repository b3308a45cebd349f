/*
 * Checks what a launch makes of the rule-set folder that an earlier run left behind.
 * settleRulesetsAtStart first installs a usable staged set or throws it away, then weighs the
 * installed set against the built-in one and either keeps it or extracts the built-in set over it.
 * The choice itself is a plain function, decideRulesetChoice, which is also tested alone. The
 * state file goes along with the folder: pending follows what is installed, and rejected versions
 * outlive an extraction.
 */
#include <gtest/gtest.h>

#include <functional>

#include "captured_log.h"
#include "event_loop.h"
#include "ruleset_test_support.h"
#include "updates/rulesets/ruleset_settlement.h"

namespace vesk::updates {
namespace {

using namespace testing;
using foundation::LogLevel;
using vesk::testing::await;
using vesk::testing::CapturedLog;

constexpr const char* kBuiltInVersion = "2025-01-15";

// The file system can be swapped, so that a test can make single renames fail; by default the real
// one is used.
std::expected<void, std::string> settle(
    const RulesetFixture& fixture,
    std::shared_ptr<RulesetFileSystem> files = realRulesetFileSystem()) {
  return await(settleRulesetsAtStart(fixture.store(std::move(files))));
}

// "<logger>: <message>" at any level.
bool logged(const CapturedLog& log, const std::string& line) {
  return std::ranges::any_of(
      log.records(), [&](const auto& r) { return r.loggerName + ": " + r.message == line; });
}

QDateTime someTime() {
  return QDateTime::fromString("2025-03-02T10:00:00.000Z", Qt::ISODateWithMs);
}

// One folder as an earlier run may have left it, and what the settlement makes of it.
struct FolderCase {
  const char* name;
  // Runs on a folder that is still empty, so a case that needs a set has to install it.
  std::function<void(const RulesetFixture&)> prepare;
  // True when the built-in set must replace what is there, false when the folder must stay as it
  // is.
  bool extracts;
  // Ends up in the log in both outcomes, either after "extracting bundled rule-sets 2025-01-15: "
  // or in the brackets of "rule-sets kept (...)".
  std::string reason;
  std::vector<std::string> alsoLogged = {};
};

// Newer than the built-in 2025-01-15 and otherwise in order, so left alone it is kept under rule
// 8. The cases below spoil one thing in it.
RulesetSet downloaded(const RulesetFixture& f) { return f.set("2025-06-01", "downloaded"); }

// The number in each name is the rule that should decide. The folder passes the rules before it,
// so the logged reason shows which one applied.
std::vector<FolderCase> nineRules() {
  return {
      {"1: nothing on disk", [](const auto&) {}, true, "no rule-sets on disk"},
      {"1: MANIFEST unreadable",
       [](const auto& f) {
         // The three files are intact here, but without a readable MANIFEST nothing says what they
         // should be, so the folder counts as empty.
         f.install(downloaded(f));
         writeBytes(f.rulesets() + "/MANIFEST", "{broken");
       },
       true, "no rule-sets on disk"},
      {"2: another schema",
       [](const auto& f) {
         auto set = downloaded(f);
         set.manifest.schema = 2;
         f.install(set);
       },
       true, "schema 2 on disk, this build loads 1"},
      {"3: another file list",
       [](const auto& f) {
         f.install(RulesetSet::make("2025-06-01", {"ads.srs", "extra.srs"}, "x"));
       },
       true, "file list differs from this build's"},
      {"4: unreadable version", [](const auto& f) { f.install(f.set("latest", "x")); }, true,
       "unreadable version latest"},
      {"5: rejected version",
       [](const auto& f) {
         f.install(downloaded(f));
         f.writeState({.rejected = {"2025-06-01"}});
       },
       true, "version 2025-06-01 was rejected"},
      {"6: older than the built-in set",
       [](const auto& f) {
         // This case alone starts with a pending version and a last check, which makes it the one
         // that shows both being cleared by an extraction.
         f.install(f.set("2024-12-01", "old"));
         f.writeState({.pending = "2024-12-01", .lastCheck = someTime()});
       },
       true, "2024-12-01 is older than this build's 2025-01-15"},
      {"7: a file missing",
       [](const auto& f) {
         // A missing file gives the same reason as an altered one; the extra log line tells which
         // file it was and what was wrong.
         f.install(downloaded(f));
         QFile::remove(f.rulesets() + "/local-names.srs");
       },
       true,
       "a file fails its digest",
       {"ruleset_store: rule-set local-names.srs missing"}},
      {"7: a file altered",
       [](const auto& f) {
         f.install(downloaded(f));
         writeBytes(f.rulesets() + "/ads.srs", "changed");
       },
       true,
       "a file fails its digest",
       {"ruleset_store: rule-set ads.srs failed its checksum"}},
      {"8: a newer downloaded set", [](const auto& f) { f.install(downloaded(f)); }, false,
       "downloaded 2025-06-01"},
      {"8: the same instant written as a date-time is not newer",
       [](const auto& f) { f.install(f.set("2025-01-15T00:00:00Z", "same")); }, false, "current"},
      {"9: the built-in set", [](const auto& f) { f.installBuiltIn(); }, false, "current"},
  };
}

TEST(RulesetSettlementTest, NineRulesOnFolders) {
  for (const auto& c : nineRules()) {
    SCOPED_TRACE(c.name);
    RulesetFixture fixture;
    c.prepare(fixture);
    // Noted before the run, along with the state and the manifest, to be compared with what the
    // settlement leaves.
    const bool hadState = exists(fixture.stateFile());
    const auto before = fixture.state();
    const auto installedBefore = fixture.installedManifest();
    CapturedLog log;
    ASSERT_TRUE(settle(fixture));
    for (const auto& line : c.alsoLogged) EXPECT_TRUE(logged(log, line)) << line;
    if (c.extracts) {
      EXPECT_TRUE(log.has("ruleset_store", "extracting bundled rule-sets 2025-01-15: " + c.reason));
      EXPECT_TRUE(log.has("ruleset_store", "rule-sets extracted (3 files, version 2025-01-15)"));
      EXPECT_TRUE(fixture.holds(fixture.builtIn()));
      EXPECT_EQ(fixture.state().pending, std::nullopt);
      EXPECT_EQ(fixture.state().lastCheck, std::nullopt);
      // The rejected versions must survive. If they were lost, a later mirror check could fetch a
      // refused set again.
      EXPECT_EQ(fixture.state().rejected, before.rejected);
      // The state file is written only when there was something to clear.
      EXPECT_EQ(exists(fixture.stateFile()), hadState);
    } else {
      EXPECT_TRUE(log.has("ruleset_store", "rule-sets kept (" + c.reason + ")"));
      EXPECT_EQ(fixture.installedManifest(), installedBefore);
      // A kept set leaves the state alone. The downloaded set of rule 8 was installed without a
      // pending mark, and the settlement does not add one.
      EXPECT_EQ(fixture.state(), before);
    }
    EXPECT_FALSE(exists(fixture.staged()));
  }
}

TEST(RulesetSettlementTest, DecisionWhenTheBuiltInVersionDoesNotRead) {
  // "bundle-7" cannot be read as a date, which leaves nothing to compare by time. Both manifests
  // carry it at first, and even that equality does not save the installed set, because an
  // unreadable installed version is ruled out earlier.
  const auto builtIn = RulesetSet::make("bundle-7", kSetNames(), "b").manifest;
  auto installed = builtIn;
  EXPECT_EQ(decideRulesetChoice(builtIn, installed, true, {}),
            (RulesetDecision{RulesetChoice::extractBundled, "unreadable version bundle-7"}));
  // Now the installed version reads and the built-in one does not. The comparison goes in favour
  // of the build, so the built-in set is extracted.
  installed.version = "2025-06-01";
  EXPECT_EQ(decideRulesetChoice(builtIn, installed, true, {}),
            (RulesetDecision{RulesetChoice::extractBundled,
                             "2025-06-01 is older than this build's bundle-7"}));
  // A readable built-in version: rules 8 and 9 by instants, rule 7 before them.
  auto readable = builtIn;
  readable.version = "2025-01-15";
  EXPECT_EQ(decideRulesetChoice(readable, installed, true, {}).reason, "downloaded 2025-06-01");
  // The third argument tells whether the files on disk match their digests. When it is false, a
  // newer version does not help.
  EXPECT_EQ(decideRulesetChoice(readable, installed, false, {}).reason, "a file fails its digest");
  EXPECT_EQ(decideRulesetChoice(readable, installed, true, {"2025-06-01"}).reason,
            "version 2025-06-01 was rejected");
  // The flag is false here as well, but with no manifest the first rule has already decided, and
  // its reason is the one reported.
  EXPECT_EQ(decideRulesetChoice(readable, std::nullopt, false, {}).reason, "no rule-sets on disk");
}

TEST(RulesetSettlementTest, FirstLaunchWithTheBundledSetOfTheBuild) {
  QTemporaryDir base;
  CapturedLog log;
  // Uses the set that ships with the build and not the fixture's, so the expected version and file
  // count are read from the manifests and not written out.
  const RulesetStore store(base.path());
  ASSERT_TRUE(await(settleRulesetsAtStart(store)));
  const auto installed = store.readInstalledRulesetManifest();
  ASSERT_TRUE(installed);
  const auto builtIn = store.loadBuiltInManifest();
  ASSERT_TRUE(builtIn);
  EXPECT_EQ(*installed, builtIn->manifest);
  EXPECT_TRUE(log.has("ruleset_store", "extracting bundled rule-sets " + installed->version +
                                           ": no rule-sets on disk"));
  EXPECT_TRUE(log.has("ruleset_store", "rule-sets extracted (" +
                                           std::to_string(installed->files.size()) +
                                           " files, version " + installed->version + ")"));
  // A first launch has no pending version or last check to clear, so no state file is created.
  EXPECT_FALSE(exists(store.rulesetStateFile()));
  // The next launch keeps it.
  log.clear();
  // The installed version now equals the built-in one, which is the "current" case. The log was
  // cleared so that lines of the first launch cannot match.
  ASSERT_TRUE(await(settleRulesetsAtStart(store)));
  EXPECT_TRUE(log.has("ruleset_store", "rule-sets kept (current)"));
}

TEST(RulesetSettlementTest, AMissingBuiltInManifestTouchesNothing) {
  RulesetFixture fixture;
  // An older set, which a normal launch would replace. It must survive here, because the set to
  // replace it with cannot be read.
  fixture.install(fixture.set("2024-01-01", "old"));
  const RulesetStore store(fixture.base(), {}, BuiltInRulesetSource(fixture.base() + "/none"));
  CapturedLog log;
  EXPECT_FALSE(await(settleRulesetsAtStart(store)));
  EXPECT_EQ(
      log.lines(LogLevel::error),
      std::vector<std::string>{"ruleset_store: failed to read the bundled rule-set MANIFEST"});
  EXPECT_EQ(fixture.installedManifest()->version, "2024-01-01");
}

TEST(RulesetSettlementTest, LeftoverTemporaryFilesGoBeforeTheDigestChecks) {
  RulesetFixture fixture;
  fixture.installBuiltIn();
  // A name ending in .tmp cannot appear in a manifest that parsed, so removing such files never
  // touches a listed one.
  writeBytes(fixture.rulesets() + "/ads.srs.tmp", "half");
  writeBytes(fixture.rulesets() + "/MANIFEST.tmp", "half");
  ASSERT_TRUE(settle(fixture));
  EXPECT_EQ(folderEntries(fixture.rulesets()), kSetFolderEntries());
}

TEST(RulesetSettlementTest, APendingVersionThatIsNotInstalledIsCleared) {
  RulesetFixture fixture;
  fixture.installBuiltIn();
  // The installed set is the built-in one, so this mark points at a version that is not there. It
  // is dropped, while the rejected list next to it stays.
  fixture.writeState({.pending = "2025-06-01", .rejected = {"a"}});
  ASSERT_TRUE(settle(fixture));
  EXPECT_EQ(fixture.state(), (RulesetState{.rejected = {"a"}}));
}

// ---- a set staged by an earlier run ----

// The built-in set installed and a newer set staged whose only change is ads.srs.
RulesetSet stageNewerAds(const RulesetFixture& fixture, const std::string& version = "2025-06-01") {
  fixture.installBuiltIn();
  RulesetSet next = fixture.builtIn();
  next.manifest.version = version;
  // Content, digest and size change together; entry 0 of the manifest is ads.srs. If one of them
  // were left behind, the staged set would fail its checks and be discarded.
  next.files["ads.srs"] = validRulesetFile("new ads");
  next.manifest.files[0].sha256 = sha256Hex(next.files["ads.srs"]);
  next.manifest.files[0].size = next.files["ads.srs"].size();
  // The staged folder gets the full MANIFEST but only the changed file. The other two are expected
  // to be in the installed folder already.
  writeSet(fixture.staged(), next, std::vector<std::string>{"ads.srs"});
  return next;
}

TEST(RulesetSettlementTest, InstallsAStagedSet) {
  RulesetFixture fixture;
  const auto next = stageNewerAds(fixture);
  fixture.writeState({.rejected = {"x"}});
  CapturedLog log;
  ASSERT_TRUE(settle(fixture));
  // The count is of the files moved in, one here, and not of the three files in the set.
  EXPECT_TRUE(log.has("ruleset_store", "staged rule-sets 2025-06-01 installed (1 files)"));
  // After the install the usual rules run on the result, so the same launch also logs that the new
  // set is kept.
  EXPECT_TRUE(log.has("ruleset_store", "rule-sets kept (downloaded 2025-06-01)"));
  EXPECT_TRUE(fixture.holds(next));
  // A staged set becomes pending just like one installed by the mirror check, and the rejected
  // list is carried over.
  EXPECT_EQ(fixture.state(), (RulesetState{.pending = "2025-06-01", .rejected = {"x"}}));
  EXPECT_FALSE(exists(fixture.staged()));
}

struct StagedCase {
  const char* name;
  // Runs after stageNewerAds, so it breaks a set that could otherwise have been installed.
  std::function<void(const RulesetFixture&)> spoil;
};

TEST(RulesetSettlementTest, DiscardsAStagedSetThatCannotBeUsedWithoutALogLine) {
  // Some cases spoil the staged folder and others what it is judged against: the installed
  // version, the rejected list or a file it relies on. The last case matters because
  // local-names.srs is not staged; the new MANIFEST would vouch for a file that no longer matches
  // it.
  const std::vector<StagedCase> cases{
      {"not newer", [](const auto& f) { f.install(f.set("2025-07-01", "later")); }},
      {"the same instant",
       [](const auto& f) {
         // The content is that of the built-in set; only the version is moved to the staged one's
         // instant, written in another way. Equal is not newer, so the staged set goes.
         auto set = f.builtIn();
         set.manifest.version = "2025-06-01T00:00:00Z";
         f.install(set);
       }},
      {"rejected", [](const auto& f) { f.writeState({.rejected = {"2025-06-01"}}); }},
      {"another file list",
       [](const auto& f) {
         writeSet(f.staged(), RulesetSet::make("2025-06-01", {"ads.srs"}, "x"));
       }},
      {"another schema",
       [](const auto& f) {
         auto manifest = f.store().readRulesetManifest(f.staged());
         manifest->schema = 3;
         writeBytes(f.staged() + "/MANIFEST",
                    QByteArray::fromStdString(encodeRulesetManifest(*manifest)));
       }},
      {"no MANIFEST", [](const auto& f) { QFile::remove(f.staged() + "/MANIFEST"); }},
      {"unreadable version",
       [](const auto& f) {
         auto manifest = f.store().readRulesetManifest(f.staged());
         manifest->version = "soon";
         writeBytes(f.staged() + "/MANIFEST",
                    QByteArray::fromStdString(encodeRulesetManifest(*manifest)));
       }},
      {"a staged file altered",
       [](const auto& f) { writeBytes(f.staged() + "/ads.srs", "altered"); }},
      {"an unchanged file altered on disk",
       [](const auto& f) { writeBytes(f.rulesets() + "/local-names.srs", "altered"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RulesetFixture fixture;
    stageNewerAds(fixture);
    c.spoil(fixture);
    // Taken after the spoiling, since two of the cases install another set and one writes the
    // state.
    const auto state = fixture.state();
    const auto installed = fixture.installedManifest();
    CapturedLog log;
    const auto store = fixture.store();
    // Calls the staging step by itself. The full settlement would go on to log what it kept or
    // extracted, and the absence of log lines could not be checked.
    const auto next = await(installStagedRulesets(store, fixture.builtIn().manifest, state));
    EXPECT_EQ(next, state);
    EXPECT_EQ(log.count("ruleset_store"), 0);
    // The folder is removed even though nothing was installed, so the next launch does not examine
    // the same set again.
    EXPECT_FALSE(exists(fixture.staged()));
    EXPECT_EQ(fixture.installedManifest(), installed);
    EXPECT_EQ(fixture.state(), state);
  }
}

TEST(RulesetSettlementTest, AStagedFileThatCannotBeMovedLeavesTheRestToTheCheck) {
  RulesetFixture fixture;
  fixture.installBuiltIn();
  // Two changed files; the second cannot be moved.
  RulesetSet next = fixture.set("2025-06-01", "two");
  // fixture.set changes all three files. Putting this one back, together with its manifest entry
  // for digest and size, leaves two changed files to move.
  next.files["private-networks.srs"] = fixture.builtIn().file("private-networks.srs");
  next.manifest.files[2] = fixture.builtIn().manifest.files[2];
  writeSet(fixture.staged(), next, std::vector<std::string>{"ads.srs", "local-names.srs"});
  auto files = std::make_shared<ScriptedFileSystem>();
  // Matched by the target of the rename, so ads.srs still moves and the install stops halfway.
  files->refuseRenamesTo = {"local-names.srs"};
  CapturedLog log;
  // Even so the settlement succeeds, because the rules that follow repair the mixed folder within
  // the same launch.
  ASSERT_TRUE(settle(fixture, files));
  EXPECT_TRUE(log.has("ruleset_store",
                      "staged rule-set local-names.srs could not be installed; the launch check "
                      "will settle it"));
  // ads.srs moved in under the old MANIFEST, so the digest check puts the built-in set back.
  EXPECT_TRUE(log.has("ruleset_store", "rule-set ads.srs failed its checksum"));
  EXPECT_TRUE(
      log.has("ruleset_store", "extracting bundled rule-sets 2025-01-15: a file fails its digest"));
  EXPECT_FALSE(exists(fixture.staged()));
  // The half-installed version must not be left as pending, since the built-in set is what the
  // core will start with.
  EXPECT_EQ(fixture.state().pending, std::nullopt);
}

}  // namespace
}  // namespace vesk::updates
