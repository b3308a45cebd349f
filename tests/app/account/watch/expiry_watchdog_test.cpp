/*
 * Tests the check that asks for a forced refresh once a profile's stored expiry has passed without
 * a refresh since. The two functions that decide whether an expiry is due and how long to wait are
 * tried against a fixed time. The watchdog itself runs over a WatchWorld: a profile goes in
 * through setProfile, and the outcome is read from the count of forced refreshes and from
 * armedDelay(). Its clock is the fixture's now_, which moves only when a test assigns it, while
 * its timers run in real time. start() must come first, as it creates the world the other calls
 * use.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "account/watch/expiry_watchdog.h"
#include "captured_log.h"
#include "event_loop.h"
#include "watch_test_support.h"

namespace vesk::account {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using test::remoteProfile;
using test::WatchWorld;

const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

TEST(IsExpiryDueTest, ActivePassedWithTheGraceAndNotRefreshedSince) {
  // The expiry is 11:50 and now is 12:00. A last refresh at 11:40 leaves it due, while one at
  // 11:55 has already seen it.
  const auto expiry = kNow.addSecs(-600);
  EXPECT_TRUE(isExpiryDue(true, expiry, kNow.addSecs(-1200), kNow));
  EXPECT_FALSE(isExpiryDue(false, expiry, kNow.addSecs(-1200), kNow));
  // Refreshed after the expiry.
  EXPECT_FALSE(isExpiryDue(true, expiry, kNow.addSecs(-300), kNow));
  // A refresh at the very moment of the expiry counts as made since, so the comparison is strict.
  EXPECT_FALSE(isExpiryDue(true, expiry, expiry, kNow));
  // The grace: 30 s after the expiry exactly counts, 29 s does not.
  EXPECT_TRUE(isExpiryDue(true, kNow.addSecs(-30), kNow.addSecs(-60), kNow));
  EXPECT_FALSE(isExpiryDue(true, kNow.addSecs(-29), kNow.addSecs(-60), kNow));
}

TEST(ExpiryDelayTest, OnlyAheadAndWithinTheHorizon) {
  // The delay is the time to the expiry plus the 30 s grace: 60 s ahead gives 90 s.
  EXPECT_EQ(expiryDelay(kNow.addSecs(60), kNow), milliseconds(90'000));
  // The 48 h horizon is measured with the grace included: 47:59:30 plus 30 s is exactly 48 h and
  // still allowed, one second more is not.
  EXPECT_EQ(expiryDelay(kNow.addSecs(47 * 3600 + 59 * 60 + 30), kNow), milliseconds(48h));
  EXPECT_EQ(expiryDelay(kNow.addSecs(47 * 3600 + 59 * 60 + 31), kNow), std::nullopt);
  // Here expiry plus grace falls exactly on now. A wait of zero is no wait, so there is nothing to
  // arm and the due test takes over.
  EXPECT_EQ(expiryDelay(kNow.addSecs(-30), kNow), std::nullopt);
  EXPECT_EQ(expiryDelay(kNow.addSecs(-60), kNow), std::nullopt);
}

// The watchdog over a world whose clock stands at `now`.
class ExpiryWatchdogTest : public ::testing::Test {
 protected:
  void start(AccountState verdict = AccountActive{}) {
    // The watchdog gets a clock that reads now_ through the fixture, so a test can move the time
    // after start(). The listener then brings the watchdog to life and is stored in keep_ for the
    // rest of the test.
    world_ = std::make_unique<WatchWorld>(
        verdict, std::vector<foundation::Override>{expiryWatchdogProvider.overrideWith([this] {
          return std::make_shared<ExpiryWatchdog>([this] { return now_; });
        })});
    keep_ = world_->container().listen(expiryWatchdogProvider, [](const auto*, const auto&) {});
  }
  std::shared_ptr<ExpiryWatchdog> watchdog() {
    return world_->container().notifier(expiryWatchdogProvider);
  }

  testing::CapturedLog log_;
  QDateTime now_ = kNow;
  std::unique_ptr<WatchWorld> world_;
  // Declared after world_, so it is destroyed first and lets go while the container still exists.
  foundation::ProviderSubscription keep_;
};

TEST_F(ExpiryWatchdogTest, AnExpiryPassedSinceTheLastRefreshAsksAtOnce) {
  start();
  world_->setProfile(remoteProfile(kNow.addSecs(-600), kNow.addSecs(-1200)));
  testing::spinFor(20ms);
  EXPECT_EQ(world_->shell().forcedRefreshes, 1);
  EXPECT_TRUE(log_.has("ExpiryWatchdog", "stored expiry reached; asking the middleware"));
  EXPECT_EQ(watchdog()->armedDelay(), std::nullopt);
}

TEST_F(ExpiryWatchdogTest, RefreshedSinceTheExpiryAsksNothingAndArmsNothing) {
  start();
  world_->setProfile(remoteProfile(kNow.addSecs(-600), kNow.addSecs(-300)));
  // A refresh asked for by mistake gets time to be counted before zero is checked.
  testing::spinFor(20ms);
  EXPECT_EQ(world_->shell().forcedRefreshes, 0);
  EXPECT_EQ(watchdog()->armedDelay(), std::nullopt);
}

TEST_F(ExpiryWatchdogTest, ABlockingVerdictIsAlreadyInForce) {
  // The profile's times are those of the test that asks at once, so the verdict alone makes the
  // difference.
  start(AccountExpired{{}, utcNow()});
  world_->setProfile(remoteProfile(kNow.addSecs(-600), kNow.addSecs(-1200)));
  testing::spinFor(20ms);
  EXPECT_EQ(world_->shell().forcedRefreshes, 0);
}

TEST_F(ExpiryWatchdogTest, ArmsWithinTheHorizonInclusive) {
  start();
  world_->setProfile(remoteProfile(kNow.addSecs(47 * 3600 + 59 * 60 + 30), kNow));
  // The 2880 min in the log line are the same 48 h.
  EXPECT_EQ(watchdog()->armedDelay(), milliseconds(48h));
  EXPECT_TRUE(log_.has("ExpiryWatchdog", "expiry check armed in 2880 min"));
  // One second further: no timer until a later profile change.
  world_->setProfile(remoteProfile(kNow.addSecs(47 * 3600 + 59 * 60 + 31), kNow));
  EXPECT_EQ(watchdog()->armedDelay(), std::nullopt);
}

TEST_F(ExpiryWatchdogTest, FarExpiriesAndProfilesWithoutOneAreLeftAlone) {
  start();
  world_->setProfile(remoteProfile(kNow.addDays(366), kNow));
  EXPECT_EQ(watchdog()->armedDelay(), std::nullopt);
  // Its expiry is only 60 s ahead and would be armed, so removing the subscription info is what
  // leaves the watchdog without a date.
  auto bare = remoteProfile(kNow.addSecs(60), kNow);
  std::get<profiles::RemoteProfile>(bare).subInfo.reset();
  world_->setProfile(bare);
  world_->setProfile(std::nullopt);
  testing::spinFor(20ms);
  EXPECT_EQ(watchdog()->armedDelay(), std::nullopt);
  EXPECT_EQ(world_->shell().forcedRefreshes, 0);
  EXPECT_FALSE(log_.contains("expiry check armed in 0 min"));
  // Two years in the past is not "far": the due test decides.
  world_->setProfile(remoteProfile(kNow.addDays(-730), kNow.addDays(-800)));
  testing::spinFor(20ms);
  EXPECT_EQ(world_->shell().forcedRefreshes, 1);
}

TEST_F(ExpiryWatchdogTest, TheTimerAsksOnceTheExpiryHasPassed) {
  start();
  // The clock moves with real time from here, so the timer's check finds the expiry due.
  const auto started = QDateTime::currentDateTimeUtc();
  // The expiry lies 29.7 s in the past; with the 30 s grace the check falls 300 ms after kNow.
  world_->setProfile(remoteProfile(kNow.addMSecs(-30'000 + 300), kNow.addSecs(-60)));
  EXPECT_EQ(watchdog()->armedDelay(), milliseconds(300));
  // Sets the clock once, to the elapsed time plus 400 ms. That is past the 300 ms mark, so the
  // timer finds the expiry due when it fires; at kNow it would still be too early.
  now_ = kNow.addMSecs(started.msecsTo(QDateTime::currentDateTimeUtc()) + 400);
  ASSERT_TRUE(testing::spinUntil([&] { return world_->shell().forcedRefreshes == 1; }, 2s));
  EXPECT_EQ(watchdog()->armedDelay(), std::nullopt);
}

TEST_F(ExpiryWatchdogTest, ANewProfileCancelsTheArmedCheck) {
  start();
  world_->setProfile(remoteProfile(kNow.addMSecs(-30'000 + 200), kNow.addSecs(-60)));
  EXPECT_TRUE(watchdog()->armedDelay());
  world_->setProfile(remoteProfile(kNow.addDays(30), kNow));
  EXPECT_EQ(watchdog()->armedDelay(), std::nullopt);
  // At this time the first profile would be due, and the 400 ms below outlast its 200 ms timer. A
  // check that had survived the change of profile would have had its chance to ask.
  now_ = kNow.addSecs(1);
  testing::spinFor(400ms);
  EXPECT_EQ(world_->shell().forcedRefreshes, 0);
}

TEST_F(ExpiryWatchdogTest, TheResumePathAsksWhenTheExpiryPassedAsleep) {
  start();
  world_->setProfile(remoteProfile(kNow.addSecs(3600), kNow.addSecs(-60)));
  EXPECT_TRUE(watchdog()->armedDelay());
  // The clock jumps to 14:00, past the 13:00 expiry, while the real timer still has about an hour
  // to run, as after a sleep. The refresh can therefore come only from recheckExpiry(), and it is
  // counted before that call returns.
  now_ = kNow.addSecs(7200);
  watchdog()->recheckExpiry();
  EXPECT_EQ(world_->shell().forcedRefreshes, 1);
}

}  // namespace
}  // namespace vesk::account
