#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include <qcoro/qcorotimer.h>

#include "async/timeout.h"
#include "event_loop.h"

namespace vesk::foundation {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::spinUntil;

// What the slow action saw when it ended. Kept outside its closure on purpose: the test asks
// whether that closure was still there.
struct SlowActionEnd {
  std::weak_ptr<int> capture;
  bool captureAlive = false;
  bool finished = false;
};
SlowActionEnd slowEnd;

std::function<QCoro::Task<void>()> slowAction() {
  auto captured = std::make_shared<int>(7);
  slowEnd = {.capture = captured};
  return [captured]() -> QCoro::Task<void> {
    co_await QCoro::sleepFor(100ms);
    slowEnd.captureAlive = !slowEnd.capture.expired();
    slowEnd.finished = true;
  };
}

TEST(TimeoutTest, AWaitPastItsLimitThrowsAndLeavesTheTaskRunning) {
  auto action = slowAction();
  EXPECT_THROW(await(withTimeout(action(), 10ms)), TimeoutError);
  EXPECT_FALSE(slowEnd.finished);
  EXPECT_TRUE(spinUntil([] { return slowEnd.finished; }, 2s));
}

TEST(TimeoutTest, AHeldActionKeepsItsClosureUntilItsTaskEnds) {
  {
    auto action = slowAction();
    EXPECT_THROW(await(withTimeout(callHeld(std::move(action)), 10ms)), TimeoutError);
  }
  // The caller's copy is gone; the task still runs and still has what it captured.
  ASSERT_TRUE(spinUntil([] { return slowEnd.finished; }, 2s));
  EXPECT_TRUE(slowEnd.captureAlive);
}

TEST(TimeoutTest, AHeldActionWithinItsLimitGivesItsValue) {
  const std::function<QCoro::Task<int>()> action = []() -> QCoro::Task<int> { co_return 42; };
  EXPECT_EQ(await(withTimeout(callHeld(action), 1s)), 42);
}

}  // namespace
}  // namespace vesk::foundation
