/*
 * Runs start-up steps as coroutines on an event loop and reads the captured log to see how their
 * outcomes are reported. A mandatory step hands on its value or rethrows its exception, an
 * optional one logs the failure and carries on, and a time-out counts as a failure without
 * stopping the action.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include "captured_log.h"
#include "event_loop.h"
#include "startup/startup_step.h"

namespace vesk::foundation {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::CapturedLog;
using testing::spinUntil;

TEST(StartupStepTest, MandatoryStepLogsAndYieldsItsValue) {
  CapturedLog log;
  const int value =
      await(runStartupStep<int>("answer", []() -> QCoro::Task<int> { co_return 42; }));
  EXPECT_EQ(value, 42);
  ASSERT_EQ(log.records().size(), 2);
  EXPECT_EQ(log.records()[0].message, "initializing [answer]");
  EXPECT_EQ(log.records()[0].level, LogLevel::info);
  // rfind with start position 0 can match at the beginning only, so this is a prefix test that
  // leaves the measured time open.
  EXPECT_EQ(log.records()[1].message.rfind("[answer] initialized in ", 0), 0);
  EXPECT_EQ(log.records()[1].level, LogLevel::debug);
  EXPECT_EQ(log.records()[1].loggerName, "bootstrap");
}

TEST(StartupStepTest, MandatoryFailureIsLoggedThenRethrown) {
  CapturedLog log;
  EXPECT_THROW(await(runStartupStep<void>("broken",
                                          []() -> QCoro::Task<void> {
                                            throw std::runtime_error("disk on fire");
                                            // Not reached, but it makes the lambda a coroutine:
                                            // the exception is then stored in the task and
                                            // surfaces when that is awaited, not at the call.
                                            co_return;
                                          })),
               std::runtime_error);
  ASSERT_EQ(log.lines(LogLevel::error),
            std::vector<std::string>{"bootstrap: [broken] error initializing"});
  EXPECT_EQ(log.records().back().error, "disk on fire");
}

TEST(StartupStepTest, OptionalFailureIsSwallowed) {
  CapturedLog log;
  EXPECT_NO_THROW(await(runOptionalStartupStep("optional", []() -> QCoro::Task<void> {
    throw std::runtime_error("no rule sets");
    co_return;
  })));
  EXPECT_TRUE(log.contains("[optional] error initializing"));
}

TEST(StartupStepTest, TimedOutStepFailsButItsActionFinishesLater) {
  CapturedLog log;
  bool finished = false;
  await(runOptionalStartupStep(
      "slow",
      [&finished]() -> QCoro::Task<void> {
        co_await QCoro::sleepFor(300ms);
        finished = true;
      },
      50ms));
  EXPECT_FALSE(finished);
  EXPECT_TRUE(log.contains("[slow] error initializing"));
  const auto& failure = log.records().back();
  ASSERT_TRUE(failure.error);
  EXPECT_NE(failure.error->find("TimeoutException"), std::string::npos);
  // The action sleeps 300 ms against a limit of 50 ms, so it outlives the step. It writes to a
  // local of this test by reference, so the test has to wait for it before returning.
  EXPECT_TRUE(spinUntil([&] { return finished; }, 2s));
}

TEST(StartupStepTest, StepWithinItsTimeOutSucceeds) {
  const int value = await(runStartupStep<int>(
      "quick",
      []() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(10ms);
        co_return 7;
      },
      1000ms));
  EXPECT_EQ(value, 7);
}

}  // namespace
}  // namespace vesk::foundation
