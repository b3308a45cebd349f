/*
 * Tests timers and sleeps on a clock moved by hand, then timers on the system clock. A timer lives
 * as long as its subscription, so the tests keep each subscription in a variable unless dropping
 * it is the point. Moving the manual clock fires due timers within the call, but a coroutine
 * waiting on one resumes through the event loop, so the sleep tests spin the loop before they
 * look.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "async/unhandled_errors.h"
#include "clock/manual_clock.h"
#include "clock/system_clock.h"
#include "event_loop.h"

namespace vesk::foundation {
namespace {

using namespace std::chrono_literals;

// 31 January 2025, 14:00 UTC. A fixed start lets the tests state exact times.
const TimePoint kStart{std::chrono::sys_days{std::chrono::year{2025} / 1 / 31} + 14h};

TEST(ManualClockTest, TimersFireInDeadlineOrderAtTheirOwnTime) {
  ManualClock clock(kStart);
  std::vector<std::string> fired;
  auto late = clock.startTimer(
      30s, [&] { fired.push_back("30s at " + std::to_string((clock.now() - kStart) / 1s)); });
  auto early = clock.startTimer(10s, [&] {
    fired.push_back("10s at " + std::to_string((clock.now() - kStart) / 1s));
    // A timer started by a firing one fires within the same advance when it falls due.
    auto chained = std::make_shared<Subscription>();
    *chained = clock.startTimer(5s, [&, chained] {
      // The callback holds its own subscription, because a dropped one would cancel the timer
      // before it fired.
      fired.push_back("chained at " + std::to_string((clock.now() - kStart) / 1s));
    });
    // Gives up only the outer callback's share; the copy inside the chained callback keeps the
    // timer going.
    chained.reset();
  });
  clock.advance(9s);
  EXPECT_TRUE(fired.empty());
  // The clock goes from 9 s to 69 s in one call, yet each callback must see its own deadline as
  // the present: 10, then 10 + 5 = 15, then 30.
  clock.advance(1min);
  EXPECT_EQ(fired, (std::vector<std::string>{"10s at 10", "chained at 15", "30s at 30"}));
  EXPECT_EQ(clock.now(), kStart + 69s);
}

TEST(ManualClockTest, ACancelledOrDroppedTimerNeverFires) {
  ManualClock clock(kStart);
  int fired = 0;
  auto cancelled = clock.startTimer(1s, [&] { ++fired; });
  cancelled.cancel();
  {
    auto dropped = clock.startTimer(1s, [&] { ++fired; });
  }
  // Adds 10 where the others add 1, so a total of exactly 10 shows which timer fired.
  auto kept = clock.startTimer(2s, [&] { fired += 10; });
  EXPECT_EQ(clock.pendingTimers(), 1u);
  clock.advance(1h);
  EXPECT_EQ(fired, 10);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(ManualClockTest, SettingTheClockBackFiresNothing) {
  ManualClock clock(kStart);
  int fired = 0;
  auto timer = clock.startTimer(1s, [&] { ++fired; });
  // Deadlines are fixed moments, not remaining time, so going back an hour leaves this one at one
  // second after the start.
  clock.setNow(kStart - 1h);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(clock.nextDeadline(), kStart + 1s);
  clock.setNow(kStart + 1s);
  EXPECT_EQ(fired, 1);
}

TEST(ManualClockTest, ATimerOutlivingItsClockIsHarmless) {
  Subscription timer;
  {
    ManualClock clock(kStart);
    timer = clock.startTimer(1s, [] {});
  }
  timer.cancel();
}

TEST(ClockSleepTest, ASleepEndsWhenTheClockReachesIt) {
  ManualClock clock(kStart);
  bool woke = false;
  // The clock and the flag are parameters, not captures: the lambda object is gone after this
  // statement, while the coroutine's parameters live on in its frame.
  runDetached([](Clock& c, bool& flag) -> QCoro::Task<void> {
    co_await sleepFor(c, 30s);
    flag = true;
  }(clock, woke));
  clock.advance(29s);
  // Gives a sleep that ended too early the chance to show itself.
  testing::spinFor(20ms);
  EXPECT_FALSE(woke);
  clock.advance(1s);
  EXPECT_TRUE(testing::spinUntil([&] { return woke; }));
}

TEST(ClockSleepTest, ACancelEndsTheSleepAtOnceAndSaysSo) {
  ManualClock clock(kStart);
  CancelToken cancel;
  std::optional<bool> slept;
  runDetached([](Clock& c, CancelToken token, std::optional<bool>& out) -> QCoro::Task<void> {
    out = co_await sleepUnlessCancelled(c, 1h, token);
  }(clock, cancel, slept));
  cancel.cancel();
  ASSERT_TRUE(testing::spinUntil([&] { return slept.has_value(); }));
  EXPECT_FALSE(*slept);
  // The cancelled sleep must also take back its one-hour timer.
  EXPECT_EQ(clock.pendingTimers(), 0u);

  std::optional<bool> full;
  runDetached([](Clock& c, std::optional<bool>& out) -> QCoro::Task<void> {
    out = co_await sleepUnlessCancelled(c, 5s, CancelToken());
  }(clock, full));
  clock.advance(5s);
  ASSERT_TRUE(testing::spinUntil([&] { return full.has_value(); }));
  EXPECT_TRUE(*full);
}

TEST(SystemClockTest, ItsTimersFireOnTheEventLoopAndMayBeDroppedFromInside) {
  SystemClock clock;
  const auto before = clock.now();
  Subscription timer;
  bool fired = false;
  timer = clock.startTimer(20ms, [&] {
    fired = true;
    // Cancels the subscription of the very callback that is running, which must not disturb it.
    timer.cancel();
  });
  ASSERT_TRUE(testing::spinUntil([&] { return fired; }));
  EXPECT_GE(clock.now() - before, 20ms);
  bool cancelledFired = false;
  auto cancelled = clock.startTimer(10ms, [&] { cancelledFired = true; });
  cancelled.cancel();
  testing::spinFor(40ms);
  EXPECT_FALSE(cancelledFired);
}

}  // namespace
}  // namespace vesk::foundation
