/*
 * Runs folder operations over a file system that stops the program before a chosen disk change,
 * and moves that point one change further per round until the operation gets through. After every
 * round, stopped or finished, the launch settlement runs on the same folders with the real file
 * system, and expectSettled checks the result. A scenario supplies the starting folders and the
 * operation; the fixture is new for each round, so no round sees what an earlier one left.
 */
#include <gtest/gtest.h>

#include <functional>

#include "captured_log.h"
#include "event_loop.h"
#include "ruleset_test_support.h"
#include "updates/rulesets/ruleset_install.h"
#include "updates/rulesets/ruleset_mirror.h"
#include "updates/rulesets/ruleset_settlement.h"
#include "updates/rulesets/ruleset_start_guard.h"
#include "updates/rulesets/ruleset_store_chain.h"

namespace vesk::updates {
namespace {

using namespace testing;
using vesk::testing::await;
using vesk::testing::CapturedLog;

// An operation on the folders, run over a file system that may stop the program.
struct Scenario {
  const char* name;
  std::function<void(const RulesetFixture&)> prepare;
  // Gets just the store, so a scenario that installs a set builds it again from the same version
  // and seed instead of sharing one with the test.
  std::function<QCoro::Task<void>(RulesetStore)> run;
  // Last segments of rename targets that fail while `run` is going; the launch that follows no
  // longer refuses them.
  std::vector<QString> inUse = {};
};

RulesetSet next(const RulesetFixture& f) { return f.set("2025-06-01", "next"); }

// Takes the store and the set by value because they must live in the coroutine frame: the lambda
// below refers to them, and to `downloads`, until the awaited operation is done.
QCoro::Task<void> installNext(RulesetStore store, RulesetSet set) {
  DownloadedRulesets downloads;
  for (const auto& name : kSetNames()) downloads.emplace_back(name, set.file(name));
  co_await runRulesetStoreOperation<std::expected<RulesetInstallResult, std::string>>(
      [&] { return installDownloadedRulesets(store, set.manifest, downloads); });
}

std::vector<Scenario> scenarios() {
  return {
      {"install a downloaded set", [](const auto& f) { f.installBuiltIn(); },
       [](RulesetStore store) -> QCoro::Task<void> {
         RulesetFixture shape;  // the same seeds give the same set
         co_await installNext(store, next(shape));
       }},
      {"stage a downloaded set with a file in use",
       [](const auto& f) { f.installBuiltIn(); },
       [](RulesetStore store) -> QCoro::Task<void> {
         RulesetFixture shape;
         co_await installNext(store, next(shape));
       },
       {"local-names.srs"}},
      {"install a staged set at launch",
       [](const auto& f) {
         f.installBuiltIn();
         writeSet(f.staged(), next(f), std::vector<std::string>{"ads.srs", "private-networks.srs"});
         // local-names.srs is unchanged in this set.
         writeBytes(f.rulesets() + "/local-names.srs", next(f).file("local-names.srs"));
         // Keeps the built-in version but takes entry 1, local-names.srs, from the next set. The
         // installed manifest then agrees with the bytes just written, as the folder must be whole
         // before the staged set moves in.
         auto manifest = f.builtIn().manifest;
         manifest.files[1] = next(f).manifest.files[1];
         writeBytes(f.rulesets() + "/MANIFEST",
                    QByteArray::fromStdString(encodeRulesetManifest(manifest)));
       },
       [](RulesetStore store) -> QCoro::Task<void> { co_await settleRulesetsAtStart(store); }},
      {"extract the bundle over an older set",
       [](const auto& f) {
         // Older than the fixture's built-in 2025-01-15, so the settlement has to put the bundled
         // set in its place; the pending mark names the version that goes away.
         f.install(f.set("2024-06-01", "old"));
         f.writeState({.pending = "2024-06-01", .lastCheck = QDateTime::currentDateTimeUtc()});
       },
       [](RulesetStore store) -> QCoro::Task<void> { co_await settleRulesetsAtStart(store); }},
      {"revert a downloaded set",
       [](const auto& f) {
         f.install(next(f));
         f.writeState({.pending = "2025-06-01"});
         // A later set waits in the staged folder too, so the revert is also stopped with staged
         // files around.
         writeSet(f.staged(), f.set("2025-07-01", "later"));
       },
       [](RulesetStore store) -> QCoro::Task<void> {
         co_await revertToBuiltInRulesets(store, "2025-06-01");
       }},
      {"confirm a pending set",
       [](const auto& f) {
         f.install(next(f));
         f.writeState({.pending = "2025-06-01"});
       },
       [](RulesetStore store) -> QCoro::Task<void> { co_await confirmPendingRulesets(store); }},
      {"mark the mirror checked",
       [](const auto& f) {
         f.install(next(f));
         f.writeState({.rejected = {"x"}});
       },
       [](RulesetStore store) -> QCoro::Task<void> {
         co_await markRulesetMirrorChecked(store, QDateTime::currentDateTimeUtc());
       }},
  };
}

// What any launch must find after the settlement: a whole set this build accepts, nothing
// half-written, nothing staged, and no pending version other than the installed one.
void expectSettled(const RulesetFixture& fixture) {
  const auto store = fixture.store();
  const auto installed = store.readInstalledRulesetManifest();
  ASSERT_TRUE(installed);
  // Compares against the built-in list, not the built-in version: either the old or the new set
  // may have survived the stop.
  EXPECT_TRUE(sameRulesetFileList(*installed, fixture.builtIn().manifest));
  EXPECT_TRUE(checkInstalledRulesets(store, fixture.rulesets(), *installed));
  for (const auto& name : folderEntries(fixture.rulesets()))
    EXPECT_FALSE(QString::fromStdString(name).endsWith(".tmp")) << name;
  EXPECT_FALSE(exists(fixture.staged()));
  const auto state = fixture.state();
  // No pending version is fine as well, for instance when the stop came before the state was
  // written.
  if (state.pending) EXPECT_EQ(*state.pending, installed->version);
  // Settled for good: the launch after keeps what this one left.
  CapturedLog log;
  ASSERT_TRUE(await(settleRulesetsAtStart(store)));
  EXPECT_TRUE(std::ranges::any_of(
      log.messages(), [](const std::string& m) { return m.starts_with("rule-sets kept ("); }));
  EXPECT_EQ(store.readInstalledRulesetManifest(), installed);
}

TEST(RulesetCrashTest, AStopBetweenAnyTwoFileOperationsIsRepairedAtTheNextLaunch) {
  for (const auto& scenario : scenarios()) {
    bool finished = false;
    int stops = 0;
    // An operation with five changes is stopped at 0 to 4 and finishes at 5, giving five stops.
    // The limit of 200 ends the loop if the operation never finishes, and the check on `finished`
    // below then fails.
    for (int crashAt = 0; !finished && crashAt < 200; ++crashAt) {
      SCOPED_TRACE(std::string(scenario.name) + ", stopped before change " +
                   std::to_string(crashAt));
      RulesetFixture fixture;
      scenario.prepare(fixture);
      // Made after `prepare`, so the writes that set up the folders do not count towards
      // `crashAt`.
      auto files = std::make_shared<ScriptedFileSystem>();
      files->crashAt = crashAt;
      files->refuseRenamesTo = scenario.inUse;
      try {
        await(scenario.run(fixture.store(files)));
        finished = true;
      } catch (const SimulatedCrash&) {
        ++stops;
      }
      // The next launch: the real file system, nothing in use any more.
      ASSERT_TRUE(await(settleRulesetsAtStart(fixture.store())));
      // Holds for the finished round too: an install that met a file in use leaves its set staged,
      // and it takes this launch to move it in.
      expectSettled(fixture);
    }
    EXPECT_TRUE(finished) << scenario.name;
    // Without a stop the scenario would have changed nothing on disk and proved nothing.
    EXPECT_GT(stops, 0) << scenario.name;
  }
}

}  // namespace
}  // namespace vesk::updates
