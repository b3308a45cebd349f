#include <gtest/gtest.h>

#include "async/wait_list.h"
#include "event_loop.h"
#include "updates/periodic_check_scheduler.h"

namespace vesk::updates {
namespace {

using namespace std::chrono_literals;
using vesk::testing::spinFor;
using vesk::testing::spinUntil;
using Answer = std::expected<std::chrono::milliseconds, std::string>;

// A check whose answers the test gives, one at a time.
struct Harness {
  int runs = 0;
  int disables = 0;
  bool held = false;  // while true, a running check waits
  Answer answer = 50ms;
  bool throwAtOnce = false;
  foundation::WaitList release;
  std::chrono::milliseconds first = 20ms;

  std::unique_ptr<PeriodicCheckScheduler> make() {
    return std::make_unique<PeriodicCheckScheduler>(
        [this]() -> QCoro::Task<Answer> {
          ++runs;
          if (throwAtOnce) throw std::runtime_error("check broke");
          while (held) co_await release.wait();
          co_return answer;
        },
        [this] { return first; }, 1h, [this] { ++disables; });
  }
  void open() {
    held = false;
    release.wakeAll();
  }
  // A scheduler whose first check is running, held until `finish`.
  std::unique_ptr<PeriodicCheckScheduler> runningHeld() {
    held = true;
    auto scheduler = make();
    scheduler->setEnabled(true);
    EXPECT_TRUE(spinUntil([&] { return scheduler->checkRunning(); }));
    return scheduler;
  }
  // Lets the held check answer and waits until it has ended.
  void finish(const PeriodicCheckScheduler& scheduler) {
    open();
    EXPECT_TRUE(spinUntil([&] { return !scheduler.checkRunning(); }));
  }
};

TEST(PeriodicCheckSchedulerTest, RunsAfterTheFirstDelayThenWhatTheCheckAnswers) {
  Harness h;
  auto scheduler = h.make();
  EXPECT_FALSE(scheduler->enabled());
  EXPECT_FALSE(scheduler->hasPendingRun());
  scheduler->setEnabled(true);
  EXPECT_EQ(scheduler->pendingDelay(), 20ms);
  ASSERT_TRUE(spinUntil([&] { return h.runs == 1; }));
  ASSERT_TRUE(spinUntil([&] { return scheduler->hasPendingRun(); }));
  EXPECT_EQ(scheduler->pendingDelay(), 50ms);
  ASSERT_TRUE(spinUntil([&] { return h.runs == 2; }));
  h.answer = std::unexpected(std::string("mirror down"));
  ASSERT_TRUE(spinUntil([&] { return h.runs == 3; }));
  ASSERT_TRUE(spinUntil([&] { return scheduler->pendingDelay() == 1h; }));
}

TEST(PeriodicCheckSchedulerTest, ACheckThatThrowsAtOnceWaitsTheErrorDelay) {
  Harness h;
  h.throwAtOnce = true;
  auto scheduler = h.make();
  scheduler->setEnabled(true);
  ASSERT_TRUE(spinUntil([&] { return h.runs == 1; }));
  EXPECT_TRUE(scheduler->hasPendingRun());
  EXPECT_EQ(scheduler->pendingDelay(), 1h);
}

TEST(PeriodicCheckSchedulerTest, TheSameValueTwiceChangesNothing) {
  Harness h;
  auto scheduler = h.make();
  scheduler->setEnabled(false);
  EXPECT_EQ(h.disables, 0);
  scheduler->setEnabled(true);
  h.first = 5s;
  scheduler->setEnabled(true);
  EXPECT_EQ(scheduler->pendingDelay(), 20ms);
  scheduler->setEnabled(false);
  scheduler->setEnabled(false);
  EXPECT_EQ(h.disables, 1);
  EXPECT_FALSE(scheduler->hasPendingRun());
  // Stop calls onDisable even with nothing pending, and leaves `enabled` alone.
  scheduler->stop();
  EXPECT_EQ(h.disables, 2);
  EXPECT_FALSE(scheduler->enabled());
}

TEST(PeriodicCheckSchedulerTest, ADisconnectDuringACheckEndsTheLoop) {
  Harness h;
  auto scheduler = h.runningHeld();
  scheduler->setEnabled(false);
  EXPECT_EQ(h.disables, 1);  // the owner cancels its request here
  h.finish(*scheduler);
  spinFor(100ms);
  EXPECT_FALSE(scheduler->hasPendingRun());
  EXPECT_EQ(h.runs, 1);
}

TEST(PeriodicCheckSchedulerTest, AReconnectDuringACheckKeepsItsOwnFirstRun) {
  Harness h;
  auto scheduler = h.runningHeld();
  scheduler->setEnabled(false);
  h.first = 400ms;
  scheduler->setEnabled(true);
  EXPECT_EQ(scheduler->pendingDelay(), 400ms);
  h.answer = 10ms;
  h.finish(*scheduler);
  // The old check's answer is dropped: the new first run stands, and only one loop runs.
  EXPECT_EQ(scheduler->pendingDelay(), 400ms);
  spinFor(150ms);
  EXPECT_EQ(h.runs, 1);
  ASSERT_TRUE(spinUntil([&] { return h.runs == 2; }));
}

// The owner going away stops the scheduler while enabled: a check still running must not arm
// another run when it ends.
TEST(PeriodicCheckSchedulerTest, AStopDuringACheckNeverReArms) {
  Harness h;
  auto scheduler = h.runningHeld();
  scheduler->stop();
  EXPECT_TRUE(scheduler->enabled());
  h.finish(*scheduler);
  spinFor(100ms);
  EXPECT_FALSE(scheduler->hasPendingRun());
  EXPECT_EQ(h.runs, 1);
}

TEST(PeriodicCheckSchedulerTest, ASchedulerDestroyedDuringACheckArmsNothing) {
  Harness h;
  auto scheduler = h.runningHeld();
  scheduler.reset();
  h.open();
  spinFor(150ms);
  EXPECT_EQ(h.runs, 1);
}

}  // namespace
}  // namespace vesk::updates
