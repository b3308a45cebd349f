/*
 * Tests a runner that repeats a task, with a scripted task on a manual clock, so that minutes and
 * hours pass in moments. The script notes when each run began and how it ended, and the tests
 * compare those notes with the interval, the time-out and the minimum cycle. Time has to move in
 * small steps with the event loop run in between, since the runner and the task are coroutines
 * that set their next timer only after they resume.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "async/unhandled_errors.h"
#include "captured_log.h"
#include "clock/manual_clock.h"
#include "clock/periodic_task_runner.h"
#include "event_loop.h"

namespace vesk::foundation {
namespace {

using namespace std::chrono_literals;

const TimePoint kStart{std::chrono::sys_days{std::chrono::year{2025} / 1 / 31} + 14h};

// A task whose runs take `length` of the manual clock (none: until cancelled), and that can be
// told to fail. It records when each run began and how it ended.
struct ScriptedTask {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStart);
  std::optional<std::chrono::milliseconds> length = 1s;
  bool fail = false;
  std::vector<std::chrono::seconds> began;
  std::vector<std::string> ends;

  // The task refers to this object by pointer, so the script must outlive the runner. The tests
  // declare it first, which destroys it last.
  PeriodicTask task() {
    return [this](CancelToken cancel) -> QCoro::Task<void> {
      began.push_back(std::chrono::duration_cast<std::chrono::seconds>(clock->now() - kStart));
      // A length of zero skips the sleep, so the run ends without the clock moving. No length
      // means 24 hours, far beyond the time-out, so in these tests such a run ends only by a
      // cancel.
      const bool full =
          length == 0ms || co_await sleepUnlessCancelled(*clock, length.value_or(24h), cancel);
      // Noted before the throw, so a failing run is also recorded as "done".
      ends.push_back(full ? "done" : "cancelled");
      if (fail) throw std::runtime_error("refresh broke");
    };
  }
  std::shared_ptr<PeriodicTaskRunner> runner() {
    return PeriodicTaskRunner::create(clock,
                                      {.name = "profiles update worker",
                                       .interval = 15min,
                                       .timeout = 5min,
                                       .minimumCycle = 5min,
                                       .longestSleep = 3h},
                                      task());
  }
  // Moves the clock in steps, letting the event loop run between them.
  void pass(std::chrono::seconds span, std::chrono::seconds step = 1s) {
    // One large jump would let a resumed coroutine count its next wait from the far end of the
    // jump. The span should be a multiple of the step, or the clock goes past it: 14 min 50 s in
    // steps of 10 s is exactly 89 steps.
    for (auto done = 0s; done < span; done += step) {
      clock->advance(step);
      testing::spinFor(2ms);
    }
  }
};

TEST(PeriodicTaskRunnerTest, RunsSoonAfterTheStartThenAnIntervalAfterEachRunEnded) {
  ScriptedTask script;
  auto runner = script.runner();
  runner->start();
  ASSERT_TRUE(testing::spinUntil([&] { return script.began.size() == 1; }));
  script.pass(1s);
  ASSERT_TRUE(testing::spinUntil([&] { return script.ends.size() == 1; }));
  // The run ended at 1 s: the next is due at 15 min 1 s.
  script.pass(14min + 50s, 10s);
  // Brings the clock from 14 min 51 s to 15 min 0 s, one second short of the due time. The two
  // seconds after that cross it.
  script.pass(9s);
  EXPECT_EQ(script.began.size(), 1u);
  script.pass(2s);
  ASSERT_EQ(script.began.size(), 2u);
  EXPECT_EQ(script.began[1], 15min + 1s);
  testing::await(runner->stop());
}

TEST(PeriodicTaskRunnerTest, ATriggerWhileARunIsWaitedForIsDropped) {
  ScriptedTask script;
  script.length = 1min;
  auto runner = script.runner();
  runner->start();
  ASSERT_TRUE(testing::spinUntil([&] { return script.began.size() == 1; }));
  EXPECT_TRUE(runner->waitingForRun());
  // Nothing moves the clock here, so this wait can finish only because the dropped trigger
  // completes without waiting for the current run.
  testing::await(runner->trigger());
  EXPECT_EQ(script.began.size(), 1u);
  script.pass(1min);
  ASSERT_TRUE(testing::spinUntil([&] { return script.ends.size() == 1; }));
  // Once the run has ended a trigger runs at once and completes with its run.
  bool triggered = false;
  // Started detached because its run needs a minute of the manual clock, which the test itself
  // must move; awaiting it here would block that.
  runDetached([](PeriodicTaskRunner& r, bool& flag) -> QCoro::Task<void> {
    co_await r.trigger();
    flag = true;
  }(*runner, triggered));
  ASSERT_TRUE(testing::spinUntil([&] { return script.began.size() == 2; }));
  EXPECT_FALSE(triggered);
  script.pass(1min);
  EXPECT_TRUE(testing::spinUntil([&] { return triggered; }));
  testing::await(runner->stop());
}

TEST(PeriodicTaskRunnerTest, ATriggerRunsEvenWhenTheLoopWasNeverStarted) {
  ScriptedTask script;
  // The trigger is awaited while the clock stands still, so its run must need no time.
  script.length = 0ms;
  auto runner = script.runner();
  testing::await(runner->trigger());
  EXPECT_EQ(script.began.size(), 1u);
  EXPECT_FALSE(runner->started());
  // An hour covers four intervals, enough to show that a trigger does not start the loop.
  script.pass(1h, 1min);
  EXPECT_EQ(script.began.size(), 1u);
}

TEST(PeriodicTaskRunnerTest, ARunPastItsTimeOutIsCancelledBeforeTheNextBegins) {
  testing::CapturedLog log;
  ScriptedTask script;
  script.length.reset();
  auto runner = script.runner();
  runner->start();
  ASSERT_TRUE(testing::spinUntil([&] { return script.began.size() == 1; }));
  // The time-out and the minimum cycle are both 5 min, so the second run follows at 5 min without
  // waiting another interval.
  script.pass(5min);
  ASSERT_TRUE(testing::spinUntil([&] { return script.began.size() == 2; }));
  // The stuck run was cancelled and had ended before the second began.
  EXPECT_EQ(script.ends, std::vector<std::string>{"cancelled"});
  EXPECT_EQ(script.began[1], 5min);
  EXPECT_TRUE(
      log.has("PeriodicTaskRunner",
              "[profiles update worker] run did not end within its time-out; cancelling it"));
  testing::await(runner->stop());
  // The second run is stuck as well, and it is the stop that cancels it.
  EXPECT_EQ(script.ends, (std::vector<std::string>{"cancelled", "cancelled"}));
}

TEST(PeriodicTaskRunnerTest, AFailedRunIsLoggedAndTheNextComesAfterTheMinimumCycle) {
  testing::CapturedLog log;
  ScriptedTask script;
  script.fail = true;
  auto runner = script.runner();
  runner->start();
  ASSERT_TRUE(testing::spinUntil([&] { return script.began.size() == 1; }));
  // The run fails at 1 s and the next begins at 5 min, not at 5 min 1 s: the minimum cycle counts
  // from the start of the failed run, and the 15 min interval does not apply. This step ends at 4
  // min 58 s, the next at 5 min 1 s.
  script.pass(4min + 58s);
  EXPECT_EQ(script.began.size(), 1u);
  script.pass(3s);
  ASSERT_EQ(script.began.size(), 2u);
  EXPECT_EQ(script.began[1], 5min);
  EXPECT_TRUE(log.has("PeriodicTaskRunner", "[profiles update worker] run failed"));
  testing::await(runner->stop());
}

TEST(PeriodicTaskRunnerTest, StopCancelsTheRunAndEndsTheLoop) {
  ScriptedTask script;
  script.length.reset();
  auto runner = script.runner();
  runner->start();
  ASSERT_TRUE(testing::spinUntil([&] { return script.began.size() == 1; }));
  // The stop completes only after the cancelled run has ended, so its end can be checked straight
  // away.
  testing::await(runner->stop());
  EXPECT_EQ(script.ends, std::vector<std::string>{"cancelled"});
  // After a stop a trigger still completes, but it runs nothing.
  testing::await(runner->trigger());
  script.pass(2h, 1min);
  EXPECT_EQ(script.began.size(), 1u);
  // A timer left behind would mean that the loop or a run was still waiting on the clock.
  EXPECT_EQ(script.clock->pendingTimers(), 0u);
}

}  // namespace
}  // namespace vesk::foundation
