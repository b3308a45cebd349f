/*
 * Exercises the rule-set store on a fixture's folder: reading state and manifests, replacing files
 * by a temporary write and a rename, extracting the built-in set, and running operations one at a
 * time. Where a test needs failures or counts, a ScriptedFileSystem refuses chosen renames and
 * counts changes. Extraction writes MANIFEST last, so the installed manifest changes only after
 * the rule-set files have been dealt with. The closing test derives a status line from the same
 * store and its built-in source.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <qcoro/qcorotimer.h>
#include <QElapsedTimer>

#include "captured_log.h"
#include "event_loop.h"
#include "ruleset_test_support.h"
#include "updates/rulesets/rule_list_status.h"
#include "updates/rulesets/ruleset_store.h"
#include "updates/rulesets/ruleset_store_chain.h"

namespace vesk::updates {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using vesk::testing::await;
using vesk::testing::CapturedLog;

TEST(RulesetStoreTest, PathsAreUnderTheBaseDirectory) {
  const RulesetStore store("/data");
  EXPECT_EQ(store.rulesetsDirectory(), "/data/rulesets");
  EXPECT_EQ(store.stagedRulesetsDirectory(), "/data/rulesets-staged");
  EXPECT_EQ(store.rulesetStateFile(), "/data/rulesets-state.json");
  EXPECT_EQ(store.fileIn("/data/rulesets", "a.srs"), "/data/rulesets/a.srs");
  // fileIn answers nothing for a name that would climb out of the folder, here to the state file,
  // nor for MANIFEST, which is not a rule-set file.
  EXPECT_FALSE(store.fileIn("/data/rulesets", "../rulesets-state.json"));
  EXPECT_FALSE(store.fileIn("/data/rulesets", "MANIFEST"));
  // Three delays allow four attempts, with 10 seconds of waiting in all.
  EXPECT_EQ(defaultRulesetRetryDelays(), (std::vector<std::chrono::milliseconds>{1s, 3s, 6s}));
}

TEST(RulesetStoreTest, AStateThatDoesNotReadIsTheEmptyState) {
  RulesetFixture fixture;
  CapturedLog log;
  EXPECT_EQ(fixture.state(), RulesetState{});
  // A missing state file is the normal first run and is not logged; only a file that exists but
  // cannot be parsed earns a warning.
  EXPECT_EQ(log.count("ruleset_store"), 0);
  writeBytes(fixture.stateFile(), "{not json");
  EXPECT_EQ(fixture.state(), RulesetState{});
  ASSERT_EQ(log.lines(foundation::LogLevel::warning).size(), 1u);
  // Only the beginning is compared, because the parser's own message follows it.
  EXPECT_TRUE(log.lines(foundation::LogLevel::warning)[0].starts_with(
      "ruleset_store: rule-set state unreadable, starting afresh: "));
  const RulesetState state{.pending = "2025-02-01", .rejected = {"x"}};
  ASSERT_TRUE(fixture.store().writeRulesetState(state));
  EXPECT_EQ(fixture.state(), state);
  // The temporary file became the state file through the rename, so none is left behind.
  EXPECT_FALSE(exists(fixture.stateFile() + ".tmp"));
}

TEST(RulesetStoreTest, AManifestThatDoesNotReadIsNone) {
  RulesetFixture fixture;
  CapturedLog log;
  const auto store = fixture.store();
  EXPECT_EQ(store.readInstalledRulesetManifest(), std::nullopt);
  // As with the state, an absent manifest is silent and a broken one is logged.
  EXPECT_EQ(log.count("ruleset_store"), 0);
  writeBytes(fixture.rulesets() + "/MANIFEST", R"({"version": 5, "files": []})");
  EXPECT_EQ(store.readInstalledRulesetManifest(), std::nullopt);
  EXPECT_TRUE(log.has("ruleset_store", "MANIFEST in rulesets unreadable: version is not a string"));
  // These bytes are not valid UTF-8, so the text is refused for its encoding even though it ends
  // in an empty JSON object.
  writeBytes(fixture.staged() + "/MANIFEST", "\xff\xfe{}");
  EXPECT_EQ(store.readRulesetManifest(fixture.staged()), std::nullopt);
  EXPECT_TRUE(log.has("ruleset_store", "MANIFEST in rulesets-staged unreadable: not UTF-8"));
  fixture.install(fixture.builtIn());
  EXPECT_EQ(store.readInstalledRulesetManifest(), fixture.builtIn().manifest);
}

TEST(RulesetStoreTest, AtomicWriteLeavesOnlyTheTemporaryFileWhenTheRenameFails) {
  RulesetFixture fixture;
  auto files = std::make_shared<ScriptedFileSystem>();
  const auto store = fixture.store(files);
  const QString path = fixture.base() + "/file.json";
  writeBytes(path, "old");
  files->refuseRenamesTo = {"file.json"};
  EXPECT_FALSE(store.writeFileAtomically(path, "new"));
  EXPECT_EQ(readBytes(path), "old");
  // The new text stays in the temporary file while the old file is whole, so a refused rename
  // costs no data.
  EXPECT_EQ(readBytes(path + ".tmp"), "new");
  EXPECT_EQ(files->renameAttempts, 1);  // one plain rename, no retry
  files->refuseRenamesTo.clear();
  // The leftover temporary file is no obstacle: the next write replaces it and the rename takes it
  // away.
  EXPECT_TRUE(store.writeFileAtomically(path, "newer"));
  EXPECT_EQ(readBytes(path), "newer");
  EXPECT_FALSE(exists(path + ".tmp"));
}

TEST(RulesetStoreTest, RenameRetriesAfterEachDelay) {
  RulesetFixture fixture;
  auto files = std::make_shared<ScriptedFileSystem>();
  const RulesetStore store(fixture.base(), {100ms, 300ms, 600ms},
                           BuiltInRulesetSource(fixture.builtInFolder()), files);
  writeBytes(fixture.base() + "/a", "a");
  {
    CapturedLog log;
    // Attempts one and two fail and the third succeeds, after waits of 100 and 300 ms.
    files->failRenamesFirst = 2;
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(await(store.renameWithRetry(fixture.base() + "/a", fixture.base() + "/b")));
    EXPECT_GE(timer.elapsed(), 350);  // 100 + 300 ms, with coarse timers
    // The third delay would bring the total to 1000 ms, so staying below 900 shows that it was not
    // waited for.
    EXPECT_LT(timer.elapsed(), 900);
    EXPECT_EQ(files->renameAttempts, 3);
    EXPECT_EQ(log.count("ruleset_store"), 0);
  }
  {
    CapturedLog log;
    // The counter still holds 3 from the block above and must start from zero for the count of 4
    // below.
    files->renameAttempts = 0;
    // Four failures use up the first attempt and one more after each of the three delays.
    files->failRenamesFirst = 4;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(await(store.renameWithRetry(fixture.base() + "/b", fixture.base() + "/c")));
    EXPECT_GE(timer.elapsed(), 900);  // 100 + 300 + 600 ms, with coarse timers
    EXPECT_EQ(files->renameAttempts, 4);
    // The warning comes once, after the last attempt, and not for each failure.
    EXPECT_EQ(log.lines(foundation::LogLevel::warning),
              std::vector<std::string>{"ruleset_store: rename to c refused: file in use"});
  }
}

TEST(RulesetStoreTest, DigestsCompareInLowerCase) {
  RulesetFixture fixture;
  const auto store = fixture.store();
  const QString path = fixture.base() + "/x.srs";
  writeBytes(path, "bytes");
  const std::string digest = sha256Hex("bytes");
  EXPECT_EQ(digest.size(), 64u);
  std::string upper = digest;
  // The parameter is unsigned char because std::toupper is undefined for negative values, which a
  // plain char may hold.
  std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return std::toupper(c); });
  EXPECT_TRUE(store.fileMatchesDigest(path, digest));
  EXPECT_TRUE(store.fileMatchesDigest(path, upper));
  EXPECT_FALSE(store.fileMatchesDigest(path, sha256Hex("other")));
  // A missing file counts as a mismatch and not as an error, so a caller can treat missing and
  // altered files alike.
  EXPECT_FALSE(store.fileMatchesDigest(fixture.base() + "/missing.srs", digest));
}

TEST(RulesetStoreTest, ExtractsTheBuiltInSetAndPrunesStaleFiles) {
  RulesetFixture fixture;
  auto files = std::make_shared<ScriptedFileSystem>();
  const auto store = fixture.store(files);
  auto builtIn = store.loadBuiltInManifest();
  ASSERT_TRUE(builtIn);
  ASSERT_TRUE(await(store.extractBuiltInRulesets(*builtIn)));
  EXPECT_TRUE(fixture.holds(fixture.builtIn()));
  // MANIFEST is the text as shipped, not written anew.
  EXPECT_EQ(readBytes(fixture.rulesets() + "/MANIFEST"),
            readBytes(fixture.builtInFolder() + "/MANIFEST"));

  // Again over matching files: only MANIFEST is written (write and rename), after the prune.
  CapturedLog log;
  // Two files the manifest does not list: the prune takes the one ending in .srs and leaves the
  // other.
  writeBytes(fixture.rulesets() + "/old.srs", "stale");
  writeBytes(fixture.rulesets() + "/notes.txt", "kept");
  const int before = files->changes();
  ASSERT_TRUE(await(store.extractBuiltInRulesets(*builtIn)));
  // Rewriting any rule-set that already matches would push this count above four.
  EXPECT_EQ(files->changes() - before, 4);  // folder, prune, MANIFEST.tmp, rename
  EXPECT_FALSE(exists(fixture.rulesets() + "/old.srs"));
  EXPECT_TRUE(exists(fixture.rulesets() + "/notes.txt"));
  EXPECT_TRUE(log.has("ruleset_store", "pruned stale rule-set old.srs"));
}

TEST(RulesetStoreTest, AFileNameThatIsNotTextIsLeftOutOfThePrune) {
  RulesetFixture fixture;
  const auto store = fixture.store();
  auto builtIn = store.loadBuiltInManifest();
  ASSERT_TRUE(builtIn);
  ASSERT_TRUE(await(store.extractBuiltInRulesets(*builtIn)));
  CapturedLog log;
  // The name ends in .srs and no manifest lists it, so it would be pruned if it could be read as
  // text. The path is a std::string because a QString cannot carry these bytes unchanged.
  const std::string odd = fixture.rulesets().toStdString() + "/\xff\xfe.srs";
  writeBytes(fixture.rulesets() + "/old.srs", "stale");
  { std::ofstream(odd) << "odd"; }
  ASSERT_TRUE(await(store.extractBuiltInRulesets(*builtIn)));
  // The prune goes on past the odd name and still removes the ordinary stale file.
  EXPECT_FALSE(exists(fixture.rulesets() + "/old.srs"));
  EXPECT_TRUE(std::filesystem::exists(odd));
  EXPECT_TRUE(fixture.holds(fixture.builtIn()));
}

TEST(RulesetStoreTest, ExtractionStopsAtAFileThatCannotBeReplaced) {
  RulesetFixture fixture;
  auto files = std::make_shared<ScriptedFileSystem>();
  const auto store = fixture.store(files);
  // Same file names as the built-in set but other contents, so each file needs replacing.
  const auto other = fixture.set("2025-06-01", "other");
  fixture.install(other);
  files->refuseRenamesTo = {"local-names.srs"};
  CapturedLog log;
  const auto extracted = await(store.extractBuiltInRulesets(*store.loadBuiltInManifest()));
  ASSERT_FALSE(extracted);
  EXPECT_EQ(extracted.error().message, "could not replace rule-set");
  // The error names the file that was to be replaced, not the temporary one.
  EXPECT_EQ(extracted.error().path, fixture.rulesets() + "/local-names.srs");
  EXPECT_TRUE(log.has("ruleset_store", "rename to local-names.srs refused: file in use"));
  // The file before it was replaced; the ones after it and MANIFEST were not.
  EXPECT_EQ(readBytes(fixture.rulesets() + "/ads.srs"), fixture.builtIn().file("ads.srs"));
  EXPECT_EQ(readBytes(fixture.rulesets() + "/private-networks.srs"),
            other.file("private-networks.srs"));
  // The folder now mixes both sets, but its manifest still gives 2025-06-01, so a half-finished
  // extraction does not pass for the built-in set.
  EXPECT_EQ(fixture.installedManifest(), other.manifest);
}

TEST(RulesetStoreTest, AMissingBuiltInManifestFailsToLoad) {
  RulesetFixture fixture;
  const RulesetStore store(fixture.base(), {}, BuiltInRulesetSource(fixture.base() + "/none"));
  EXPECT_FALSE(store.loadBuiltInManifest());
  writeBytes(fixture.base() + "/broken/MANIFEST", "{");
  EXPECT_FALSE(RulesetStore(fixture.base(), {}, BuiltInRulesetSource(fixture.base() + "/broken"))
                   .loadBuiltInManifest());
}

TEST(RulesetStoreTest, DeletesTheStagedFolder) {
  RulesetFixture fixture;
  writeSet(fixture.staged(), fixture.set("2025-06-01", "s"));
  fixture.store().deleteStagedRulesets();
  EXPECT_FALSE(exists(fixture.staged()));
  fixture.store().deleteStagedRulesets();  // nothing there: nothing happens
}

// The name is taken by value so that it lives in the coroutine through the sleep; the list is a
// reference and must outlive the task. The result is the length of the list just after this
// operation's own end entry.
QCoro::Task<int> recordAfter(std::vector<std::string>& order, std::string name,
                             std::chrono::milliseconds wait, bool fail) {
  order.push_back(name + " starts");
  co_await QCoro::sleepFor(wait);
  order.push_back(name + " ends");
  if (fail) throw std::runtime_error(name + " failed");
  co_return static_cast<int>(order.size());
}

TEST(RulesetStoreTest, OperationsOfEveryStoreRunOneAfterTheOther) {
  std::vector<std::string> order;
  // All three are queued before any is awaited. The first is the slowest and also fails, so
  // overlapping runs would mix the entries, and a failure that blocked the queue would keep b and
  // c from running.
  auto first = runRulesetStoreOperation<int>([&] { return recordAfter(order, "a", 50ms, true); });
  auto second = runRulesetStoreOperation<int>([&] { return recordAfter(order, "b", 1ms, false); });
  auto third = runRulesetStoreOperation<int>([&] { return recordAfter(order, "c", 1ms, false); });
  EXPECT_THROW(await(std::move(first)), std::runtime_error);
  // Two entries from a and two from b make 4; c then ends as the sixth.
  EXPECT_EQ(await(std::move(second)), 4);
  EXPECT_EQ(await(std::move(third)), 6);
  EXPECT_EQ(order, (std::vector<std::string>{"a starts", "a ends", "b starts", "b ends", "c starts",
                                             "c ends"}));
}

}  // namespace
}  // namespace vesk::updates

namespace vesk::updates {
namespace {

TEST(RuleListStatusTest, NamesTheInstalledVersionAndItsSource) {
  testing::RulesetFixture fixture;
  EXPECT_EQ(ruleListStatusText(fixture.store()), "rule lists: none installed");
  fixture.installBuiltIn();
  EXPECT_EQ(ruleListStatusText(fixture.store()), "rule lists 2025-01-15 (bundled)");
  fixture.install(fixture.set("2025-06-01", "d"));
  EXPECT_EQ(ruleListStatusText(fixture.store()), "rule lists 2025-06-01 (downloaded)");
  // Without a built-in manifest to compare with, the source cannot be told, but the installed
  // version is still shown.
  const RulesetStore unknown(fixture.base(), {}, BuiltInRulesetSource(fixture.base() + "/none"));
  EXPECT_EQ(ruleListStatusText(unknown), "rule lists 2025-06-01 (source unknown)");
  // A manifest that cannot be parsed reads as none, so the status is the same as for an empty
  // folder.
  testing::writeBytes(fixture.rulesets() + "/MANIFEST", "{");
  EXPECT_EQ(ruleListStatusText(fixture.store()), "rule lists: none installed");
}

}  // namespace
}  // namespace vesk::updates
