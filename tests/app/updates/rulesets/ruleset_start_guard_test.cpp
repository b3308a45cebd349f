/*
 * Drives the start guard with scripted core starts and checks three things together: the result
 * handed back, how often the core was started, and what the store holds on disk afterwards. Each
 * case installs a set through the fixture, may write a state with a pending version, queues
 * answers in a ScriptedStart and awaits the guard. A downloaded set that is given up makes way for
 * the built-in one, and its version joins the rejected list. The last two tests check the text
 * matching and the decision alone, without files.
 */
#include <gtest/gtest.h>

#include <deque>

#include "captured_log.h"
#include "event_loop.h"
#include "ruleset_test_support.h"
#include "updates/rulesets/ruleset_start_guard.h"

namespace vesk::updates {
namespace {

using namespace testing;
using core::ConnectionFailure;
using core::ConnectionUnexpected;
using core::CoreStartResult;
using foundation::LogLevel;
using vesk::testing::await;
using vesk::testing::CapturedLog;

// Wraps the text in ConnectionUnexpected because the guard reads the texts of that error type; the
// same words inside ConnectionMissingVpnPermission or ConnectionInvalidConfig are ignored.
CoreStartResult refused(const std::string& text) {
  return std::unexpected(ConnectionFailure(ConnectionUnexpected{text, std::nullopt}));
}
const CoreStartResult kStarted = foundation::Unit{};

// A start operation that answers the scripted results in turn and counts its runs.
struct ScriptedStart {
  // Needs one entry for each run that returns, since front() and pop_front() on an empty deque are
  // undefined behaviour.
  std::deque<CoreStartResult> answers;
  int runs = 0;
  // Affects the second and later runs only; the first still gives its scripted answer.
  bool throws = false;

  // The lambda captures this, so the ScriptedStart must outlive the operation and the tasks made
  // from it.
  core::CoreStartOperation operation() {
    return [this]() -> QCoro::Task<CoreStartResult> {
      ++runs;
      // The count is raised first, so the second start sees runs == 2 and throws before it touches
      // the deque. Inside a coroutine the exception is kept in the task and surfaces when that
      // task is awaited.
      if (throws && runs > 1) throw std::runtime_error("core library gone");
      CoreStartResult next = answers.front();
      answers.pop_front();
      co_return next;
    };
  }
};

// Builds a new guard and store for each call, so a second call on the same fixture sees only what
// the first left on disk.
CoreStartResult guard(const RulesetFixture& fixture, ScriptedStart& start,
                      std::shared_ptr<RulesetFileSystem> files = realRulesetFileSystem()) {
  RulesetStartGuard guard(fixture.store(std::move(files)));
  return await(guard.guardCoreStart(start.operation()));
}

// Both texts carry the prefix that makes an error readable to the guard; they differ in whether a
// rule-set is mentioned after it.
const std::string kNamesRuleset = "startService - rule-set ads.srs: unexpected end of data";
const std::string kNamesNothing = "startService - listen tcp 127.0.0.1:12334: address in use";

TEST(RulesetStartGuardTest, ASuccessfulStartConfirmsThePendingSet) {
  RulesetFixture fixture;
  fixture.install(fixture.set("2025-06-01", "d"));
  fixture.writeState({.pending = "2025-06-01", .rejected = {"r"}});
  ScriptedStart start{{kStarted}};
  CapturedLog log;
  EXPECT_EQ(guard(fixture, start), kStarted);
  EXPECT_TRUE(log.has("ruleset_store", "rule-sets 2025-06-01 confirmed by a core start"));
  // The comparison covers the whole state: pending is cleared, while the older rejection "r"
  // survives.
  EXPECT_EQ(fixture.state(), (RulesetState{.rejected = {"r"}}));
  // With nothing pending, nothing is written.
  QFile::remove(fixture.stateFile());
  ScriptedStart again{{kStarted}};
  EXPECT_EQ(guard(fixture, again), kStarted);
  // The state file was removed above, so even a write of an unchanged state would show as a new
  // file.
  EXPECT_FALSE(exists(fixture.stateFile()));
}

// Four errors that give the guard no text to judge: no known prefix, START_SERVICE followed by
// "_X" instead of a space, another error type despite a fitting prefix, and an empty text. Three
// of them mention a rule-set, yet the pending version is neither confirmed nor rejected.
TEST(RulesetStartGuardTest, ARefusalOfAnotherFormIsAnsweredUnchanged) {
  for (const CoreStartResult& result :
       {refused("core said no rule-set"), refused("START_SERVICE_X rule-set"),
        CoreStartResult(std::unexpected(ConnectionFailure(
            core::ConnectionMissingVpnPermission{"startService - rule-set denied"}))),
        CoreStartResult(std::unexpected(ConnectionFailure(ConnectionUnexpected{})))}) {
    RulesetFixture fixture;
    fixture.install(fixture.set("2025-06-01", "d"));
    fixture.writeState({.pending = "2025-06-01"});
    ScriptedStart start{{result}};
    EXPECT_EQ(guard(fixture, start), result);
    EXPECT_EQ(start.runs, 1);
    EXPECT_EQ(fixture.state().pending, "2025-06-01");
    EXPECT_EQ(fixture.installedManifest()->version, "2025-06-01");
  }
}

// Action revertAndRetry: the core named a rule set while a downloaded set was in use.
TEST(RulesetStartGuardTest, RevertsAndStartsAgainWhenTheCoreNamesARuleSet) {
  // Once a rule-set is named, a confirmed set is given up just like a pending one.
  for (const bool pending : {true, false}) {
    SCOPED_TRACE(pending ? "pending" : "confirmed");
    RulesetFixture fixture;
    fixture.install(fixture.set("2025-06-01", "d"));
    // Without this write there is no state file, which reads as nothing pending.
    if (pending) fixture.writeState({.pending = "2025-06-01"});
    // A newer download waits in the staged folder. The revert deletes it too, but rejects only
    // 2025-06-01, the version that was in use.
    writeSet(fixture.staged(), fixture.set("2025-07-01", "s"));
    const std::string text = "startService - failed to load RuleSet [ads]";
    ScriptedStart start{{refused(text), kStarted}};
    CapturedLog log;
    EXPECT_EQ(guard(fixture, start), kStarted);
    EXPECT_EQ(start.runs, 2);
    // Comparing the full list also fixes the order, the guard's reason before the store's revert,
    // and rules out further warnings.
    EXPECT_EQ(log.lines(LogLevel::warning),
              (std::vector<std::string>{
                  "ruleset_start_guard: core refused to start with downloaded rule-sets "
                  "2025-06-01 (it named a rule-set); reverting to the bundle",
                  "ruleset_store: reverting to the bundled rule-sets 2025-01-15, rejecting "
                  "2025-06-01"}));
    EXPECT_TRUE(log.has("ruleset_start_guard", "starting again on the bundled rule-sets"));
    EXPECT_TRUE(fixture.holds(fixture.builtIn()));
    EXPECT_FALSE(exists(fixture.staged()));
    EXPECT_EQ(fixture.state(), (RulesetState{.rejected = {"2025-06-01"}}));
  }
}

// After a retry the second result counts even when it is a refusal, because it describes the set
// now installed. There is no third start.
TEST(RulesetStartGuardTest, TheSecondStartsRefusalIsTheAnswer) {
  RulesetFixture fixture;
  fixture.install(fixture.set("2025-06-01", "d"));
  ScriptedStart start{{refused(kNamesRuleset), refused("startFailed - still no")}};
  EXPECT_EQ(guard(fixture, start), refused("startFailed - still no"));
  EXPECT_EQ(start.runs, 2);
  EXPECT_TRUE(fixture.holds(fixture.builtIn()));
}

// Action revert: a pending set in use and an error that names no rule set.
TEST(RulesetStartGuardTest, RevertsAPendingSetWithoutStartingAgain) {
  RulesetFixture fixture;
  fixture.install(fixture.set("2025-06-01", "d"));
  fixture.writeState({.pending = "2025-06-01", .rejected = {"a"}});
  ScriptedStart start{{refused(kNamesNothing)}};
  CapturedLog log;
  EXPECT_EQ(guard(fixture, start), refused(kNamesNothing));
  EXPECT_EQ(start.runs, 1);
  EXPECT_TRUE(log.has("ruleset_start_guard",
                      "core refused to start with downloaded rule-sets 2025-06-01; reverting to "
                      "the bundle"));
  EXPECT_FALSE(log.has("ruleset_start_guard", "starting again on the bundled rule-sets"));
  EXPECT_TRUE(fixture.holds(fixture.builtIn()));
  // The new rejection goes to the end, after the older "a".
  EXPECT_EQ(fixture.state(), (RulesetState{.rejected = {"a", "2025-06-01"}}));
}

// Action none: the built-in set in use, or a confirmed set and an error naming no rule set.
TEST(RulesetStartGuardTest, LeavesTheSetsAloneWhenTheyAreNotToBlame) {
  struct Case {
    const char* name;
    bool builtInInUse;
    std::string error;
  };
  // Each case lacks one condition for a revert: the first has no downloaded set to give up, the
  // second has neither a pending version nor an error that names a rule-set.
  for (const auto& c : std::vector<Case>{{"built-in set, rule set named", true, kNamesRuleset},
                                         {"confirmed set, nothing named", false, kNamesNothing}}) {
    SCOPED_TRACE(c.name);
    RulesetFixture fixture;
    if (c.builtInInUse) {
      fixture.installBuiltIn();
    } else {
      fixture.install(fixture.set("2025-06-01", "d"));
    }
    const auto installed = fixture.installedManifest();
    ScriptedStart start{{refused(c.error)}};
    CapturedLog log;
    EXPECT_EQ(guard(fixture, start), refused(c.error));
    EXPECT_EQ(start.runs, 1);
    EXPECT_EQ(log.count("ruleset_start_guard"), 0);
    EXPECT_EQ(fixture.installedManifest(), installed);
    // No file means that neither a rejection nor a confirmation was written.
    EXPECT_FALSE(exists(fixture.stateFile()));
  }
}

TEST(RulesetStartGuardTest, ARevertThatCannotFinishAnswersTheFirstResult) {
  RulesetFixture fixture;
  fixture.install(fixture.set("2025-06-01", "d"));
  auto files = std::make_shared<ScriptedFileSystem>();
  files->refuseRenamesTo = {"ads.srs"};
  // The queued success must stay unused: starting again makes sense only once the bundle is in
  // place, and here the rename to ads.srs is refused.
  ScriptedStart start{{refused(kNamesRuleset), kStarted}};
  CapturedLog log;
  EXPECT_EQ(guard(fixture, start, files), refused(kNamesRuleset));
  EXPECT_EQ(start.runs, 1);
  EXPECT_TRUE(log.has("ruleset_start_guard",
                      "could not put the bundle back now; it will be at the next launch: could "
                      "not replace rule-set (" +
                          fixture.rulesets().toStdString() + "/ads.srs)"));
  // The version is rejected already, so the next launch puts the bundle back.
  EXPECT_EQ(fixture.state().rejected, std::vector<std::string>{"2025-06-01"});
}

TEST(RulesetStartGuardTest, TroubleInsideTheGuardNeverChangesTheResult) {
  {
    RulesetFixture fixture;
    fixture.install(fixture.set("2025-06-01", "d"));
    // No built-in manifest: the guard cannot tell which set is in use.
    RulesetStartGuard broken(
        RulesetStore(fixture.base(), {}, BuiltInRulesetSource(fixture.base() + "/none")));
    ScriptedStart start{{refused(kNamesRuleset)}};
    CapturedLog log;
    EXPECT_EQ(await(broken.guardCoreStart(start.operation())), refused(kNamesRuleset));
    EXPECT_EQ(log.lines(LogLevel::warning),
              std::vector<std::string>{"ruleset_start_guard: rule-set start guard failed; "
                                       "returning the start result unchanged"});
  }
  {
    // The second start throws: the first result stands.
    RulesetFixture fixture;
    fixture.install(fixture.set("2025-06-01", "d"));
    // The fields are answers, runs and throws. Run 1 returns the refusal and leads to the revert,
    // then run 2 throws, so the guard falls back on the result it already has.
    ScriptedStart start{{refused(kNamesRuleset)}, 0, true};
    CapturedLog log;
    EXPECT_EQ(guard(fixture, start), refused(kNamesRuleset));
    EXPECT_TRUE(log.has("ruleset_start_guard",
                        "rule-set start guard failed; returning the start result unchanged"));
  }
  {
    // A state that cannot be written after a successful start: still a success.
    RulesetFixture fixture;
    fixture.install(fixture.set("2025-06-01", "d"));
    fixture.writeState({.pending = "2025-06-01"});
    auto files = std::make_shared<ScriptedFileSystem>();
    // The state is written to a temporary file first, so refusing that name makes the confirmation
    // fail before the real state file is touched.
    files->refuseWritesTo = {"rulesets-state.json.tmp"};
    ScriptedStart start{{kStarted}};
    EXPECT_EQ(guard(fixture, start, files), kStarted);
  }
}

// An exception from the first start reaches the caller, unlike one from the second, because there
// is no earlier result to return in its place.
TEST(RulesetStartGuardTest, AnErrorOfTheStartItselfPassesThrough) {
  RulesetFixture fixture;
  RulesetStartGuard guard(fixture.store());
  auto throwing = []() -> QCoro::Task<CoreStartResult> {
    throw std::runtime_error("boom");
    // Never reached, but the co_return makes this lambda a coroutine. Without it the exception
    // would leave the call itself rather than the awaited task.
    co_return foundation::Unit{};
  };
  EXPECT_THROW(static_cast<void>(await(guard.guardCoreStart(throwing))), std::runtime_error);
}

TEST(RulesetStartGuardTest, CoreErrorTexts) {
  // The camel-case words need " - " after them and the upper-case ones a space. The text comes
  // back whole, prefix included.
  for (const char* text : {"startService - x", "createService - x", "startFailed - x",
                           "START_SERVICE x", "CREATE_SERVICE x"})
    EXPECT_EQ(coreStartErrorText(ConnectionUnexpected{text, std::nullopt}), text) << text;
  // Each text misses by one detail, such as the case, the spaces around the dash, a prefix that is
  // not at the start, or the underscore.
  for (const char* text : {"startservice - x", "startService-x", "x startService - ",
                           "STARTSERVICE x", "startCommandServer - x", ""})
    EXPECT_EQ(coreStartErrorText(ConnectionUnexpected{text, std::nullopt}), std::nullopt) << text;
  EXPECT_EQ(coreStartErrorText(core::ConnectionInvalidConfig{"startService - x"}), std::nullopt);
  // The match ignores case, may sit inside a longer text, and takes a hyphen, an underscore or
  // nothing between the two words, but not a space.
  for (const char* text : {"rule-set", "RULE_SET", "a RuleSet b", "rulesets"})
    EXPECT_TRUE(rulesetErrorNamesRuleset(text)) << text;
  for (const char* text : {"rule set", "rules", ""}) EXPECT_FALSE(rulesetErrorNamesRuleset(text));
}

// After the text come two flags: whether a downloaded set is in use, and whether it is pending.
// The pending flag matters only when the text names no rule-set: "port" gives revert with it and
// none without it.
TEST(RulesetStartGuardTest, DecidesTheAction) {
  using enum RulesetStartAction;
  EXPECT_EQ(decideRulesetStartAction("rule-set", false, false), none);
  EXPECT_EQ(decideRulesetStartAction("rule-set", true, false), revertAndRetry);
  EXPECT_EQ(decideRulesetStartAction("rule-set", true, true), revertAndRetry);
  EXPECT_EQ(decideRulesetStartAction("port", true, true), revert);
  EXPECT_EQ(decideRulesetStartAction("port", true, false), none);
}

}  // namespace
}  // namespace vesk::updates
