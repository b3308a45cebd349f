#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "async/unhandled_errors.h"
#include "profiles/add/profile_added_signal.h"
#include "refresh_test_support.h"

namespace vesk::profiles {
namespace {

using namespace std::chrono_literals;
using test::hubConfig;
using test::Json;

// A subscription refreshed every hour, served by a primary hub and, to the standby tier, by a
// standby hub on other servers.
Json hubs(const std::string& standbyTier = "standby",
          const std::string& standbyServer = "127.0.0.2") {
  return Json::parse(R"({"subscription": {"/sub/main": {
      "answers": [{"outbounds": )" +
                     hubConfig("127.0.0.1") + R"(,
                   "headers": {"profile-title": "Main", "profile-update-interval": "1",
                               "subscription-hub-tier": "primary"}}],
      "tiers": {"standby": [{"outbounds": )" +
                     hubConfig(standbyServer) + R"(,
                             "headers": {"subscription-hub-tier": ")" +
                     standbyTier + R"("}}]}}}})");
}

class RefreshCycleTest : public test::RefreshTest {};

// Disabled: with the preference store writing off the UI thread, the loop's next wait is not
// armed on the manual clock before the test moves it; to be mended in the test's clock stepping.
TEST_F(RefreshCycleTest, DISABLED_TheFirstCycleRunsAtOnceAndTheNextOnes15MinutesAfterEachEnded) {
  start(hubs());
  keepHolder();
  EXPECT_TRUE(log.has("ForegroundProfilesUpdateNotifier",
                      "not authenticated, skipping profile auto-update"));
  const auto id = import("/sub/main");
  ASSERT_TRUE(waitForLine("authenticated, starting profile auto-update"));
  ASSERT_TRUE(waitForLine("running, previous run: [null]"));
  ASSERT_TRUE(waitForLine("skipping profile [" + id + "] update. last successful update: ["));
  const auto firstEnd = preferences().time(kProfilesUpdateCheckKey);
  ASSERT_TRUE(firstEnd);
  EXPECT_EQ(*firstEnd, clock_->now());

  pass(14min + 59s, 1min);
  EXPECT_EQ(linesLike("running, previous run"), 1);
  pass(2s);
  ASSERT_TRUE(waitForLine("running, previous run: [" + storedTimeText(*firstEnd) + "]"));
  EXPECT_EQ(linesLike("too soon!"), 0);
  EXPECT_TRUE(log.has("ForegroundProfilesUpdateNotifier", "cycle [1]"));

  // An hour after the import the profile's own interval has run out.
  const auto requestsBefore = requestsTo("/sub/main");
  pass(46min, 1min);
  ASSERT_TRUE(waitForLine("profile [" + id + "] updated successfully"));
  EXPECT_EQ(requestsTo("/sub/main"), requestsBefore + 1);
  ASSERT_TRUE(vesk::testing::spinUntil([&] { return !notices_.empty(); }));
  EXPECT_EQ(notices_.back().key, "pages.profiles.msg.update.success");
  EXPECT_EQ(notices_.back().text, "Subscription refreshed");
  EXPECT_EQ(
      world_->container().read(foregroundProfilesUpdateNotifierProvider).valueOr(std::nullopt),
      (RefreshOutcome{.name = "Main", .succeeded = true}));
}

// Disabled: with the preference store writing off the UI thread, the loop's next wait is not
// armed on the manual clock before the test moves it; to be mended in the test's clock stepping.
TEST_F(RefreshCycleTest, DISABLED_ACycleSoonAfterThePreviousOneStopsButStillMovesTheCheck) {
  start(hubs());
  const auto previous = clock_->now() - 14min;
  vesk::testing::await(preferences().setTime(kProfilesUpdateCheckKey, previous));
  keepHolder();
  import("/sub/main");
  ASSERT_TRUE(waitForLine("too soon! previous run: [" + storedTimeText(previous) + "]"));
  ASSERT_TRUE(vesk::testing::spinUntil(
      [&] { return preferences().time(kProfilesUpdateCheckKey) == clock_->now(); }));
  EXPECT_EQ(linesLike("running, previous run"), 0);
  pass(15min, 1min);
  ASSERT_TRUE(waitForLine("running, previous run"));
}

TEST_F(RefreshCycleTest, AForcedCycleRefreshesWhateverTheIntervalAndTheHoldBack) {
  start(hubs());
  keepHolder();
  const auto id = importAndSettle("/sub/main");
  const auto notBefore = clock_->now() + 1min;
  vesk::testing::await(preferences().setTime(kAccountRetryNotBeforeKey, notBefore));
  const auto before = requestsTo("/sub/main");
  vesk::testing::await(holder()->forceRefresh(), 60s);
  EXPECT_TRUE(log.has("ForegroundProfilesUpdateNotifier", "triggering update"));
  EXPECT_EQ(linesLike("[FORCED] running, previous run: ["), 1);
  EXPECT_EQ(requestsTo("/sub/main"), before + 1);
  EXPECT_FALSE(holder()->forcedRunPending());

  // A regular cycle waits for the hold-back.
  vesk::testing::await(preferences().setTime(kAccountRetryNotBeforeKey, clock_->now() + 1h));
  pass(16min, 1min);
  ASSERT_TRUE(waitForLine("holding back profile [" + id + "] refresh until [" +
                          storedTimeText(clock_->now() - 16min + 1h) + "]"));
}

// Disabled: with the preference store writing off the UI thread, the loop's next wait is not
// armed on the manual clock before the test moves it; to be mended in the test's clock stepping.
TEST_F(RefreshCycleTest, DISABLED_AForceWhileACycleRunsMarksTheNextCycleForced) {
  auto scenario = hubs();
  // The second answer takes a while, so that cycle is still running.
  scenario["subscription"]["/sub/main"]["answers"].push_back(
      scenario["subscription"]["/sub/main"]["answers"][0]);
  scenario["subscription"]["/sub/main"]["answers"][1]["delayMs"] = 1500;
  start(scenario);
  keepHolder();
  importAndSettle("/sub/main");
  // The first forced cycle stalls on the slow answer; a second force meanwhile is dropped.
  auto firstDone = std::make_shared<bool>(false);
  foundation::runDetached([](auto self, std::shared_ptr<bool> done) -> QCoro::Task<void> {
    co_await self->forceRefresh();
    *done = true;
  }(holder(), firstDone));
  ASSERT_TRUE(waitForLine("[FORCED] running"));
  vesk::testing::await(holder()->forceRefresh());
  EXPECT_TRUE(holder()->forcedRunPending());
  EXPECT_EQ(linesLike("[FORCED] running"), 1);
  ASSERT_TRUE(vesk::testing::spinUntil([&] { return *firstDone; }, 20s));
  // The next regular cycle is forced.
  pass(16min, 1min);
  ASSERT_TRUE(waitForLine("[FORCED] running", 2));
  EXPECT_FALSE(holder()->forcedRunPending());
}

TEST_F(RefreshCycleTest, ASuccessfulRefreshCachesTheStandbyConfigWhenItIsDue) {
  start(hubs());
  keepHolder();
  const auto id = importAndSettle("/sub/main");
  vesk::testing::await(preferences().setTime(kStandbyAttemptedAtKey, clock_->now() - 30min));
  vesk::testing::await(holder()->forceRefresh(), 60s);
  EXPECT_EQ(linesLike("standby config cache is due"), 0);
  EXPECT_EQ(requestsTo("/sub/main", "standby"), 0u);

  vesk::testing::await(preferences().remove(kStandbyAttemptedAtKey));
  vesk::testing::await(holder()->forceRefresh(), 60s);
  EXPECT_TRUE(log.has("ForegroundProfilesUpdateNotifier", "standby config cache is due; fetching"));
  EXPECT_TRUE(log.has("ForegroundProfilesUpdateNotifier", "standby config cached"));
  EXPECT_EQ(requestsTo("/sub/main", "standby"), 1u);
  EXPECT_EQ(preferences().time(kStandbyCachedAtKey), clock_->now());
  EXPECT_EQ(preferences().time(kStandbyAttemptedAtKey), clock_->now());
  const auto standby =
      vesk::testing::await(world_->repository().loadSealedConfig(id, ConfigSlot::standby));
  ASSERT_TRUE(standby);
  EXPECT_THAT(*standby, ::testing::HasSubstr("127.0.0.2"));
  EXPECT_TRUE(world_->configFiles().contains(QString::fromStdString(id) + ".standby.enc"));
}

TEST_F(RefreshCycleTest, AStandbyAnswerOfAnotherTierIsDiscardedAndTheOldCacheKept) {
  start(hubs("primary"));
  keepHolder();
  const auto id = importAndSettle("/sub/main");
  const auto cachedBefore = clock_->now() - 48h;
  vesk::testing::await(preferences().setTime(kStandbyCachedAtKey, cachedBefore));
  vesk::testing::await(holder()->forceRefresh(), 60s);
  EXPECT_TRUE(
      log.has("profile_parser", "standby fetch answered with the [primary] tier; discarding it"));
  EXPECT_TRUE(log.has("ForegroundProfilesUpdateNotifier",
                      "standby config refresh failed (ProfileInvalidConfig); keeping any previous "
                      "cache"));
  EXPECT_EQ(preferences().time(kStandbyCachedAtKey), cachedBefore);
  EXPECT_EQ(preferences().time(kStandbyAttemptedAtKey), clock_->now());
  EXPECT_FALSE(world_->configFiles().contains(QString::fromStdString(id) + ".standby.enc"));
}

TEST_F(RefreshCycleTest, AStandbyConfigThatDialsThePrimaryHubIsRefused) {
  start(hubs("standby", "127.0.0.1"));
  keepHolder();
  const auto id = importAndSettle("/sub/main");
  vesk::testing::await(holder()->forceRefresh(), 60s);
  EXPECT_TRUE(log.has("ProfileRepository",
                      "standby fetch returned the same hub as the primary config; refusing to "
                      "cache it"));
  EXPECT_FALSE(world_->configFiles().contains(QString::fromStdString(id) + ".standby.enc"));
  EXPECT_FALSE(preferences().time(kStandbyCachedAtKey));
}

TEST_F(RefreshCycleTest, AnAddedProfileHasItsStandbyConfigCached) {
  start(hubs());
  keepHolder();
  importAndSettle("/sub/main");
  vesk::testing::await(preferences().setTime(kStandbyCachedAtKey, clock_->now()));
  world_->container().notifier(profileAddedSignalProvider)->increment();
  ASSERT_TRUE(waitForLine("standby config cached"));
  EXPECT_TRUE(
      log.has("ForegroundProfilesUpdateNotifier", "caching the standby config after sign-in"));
  EXPECT_EQ(requestsTo("/sub/main", "standby"), 1u);
}

TEST_F(RefreshCycleTest, AFailedRefreshShowsTheNamedErrorAndTheCycleGoesOn) {
  auto scenario = hubs();
  scenario["subscription"]["/sub/main"]["answers"].push_back(Json{{"status", 500}});
  start(scenario);
  keepHolder();
  const auto id = importAndSettle("/sub/main");
  vesk::testing::await(holder()->forceRefresh(), 60s);
  EXPECT_TRUE(log.has("ForegroundProfilesUpdateNotifier", "error updating profile [" + id + "]"));
  ASSERT_FALSE(notices_.empty());
  EXPECT_EQ(notices_.back().key, "pages.profiles.msg.update.failureNamed");
  EXPECT_EQ(notices_.back().text, "Failed to update \"Main\"");
  EXPECT_EQ(
      world_->container().read(foregroundProfilesUpdateNotifierProvider).valueOr(std::nullopt),
      (RefreshOutcome{.name = "Main", .succeeded = false}));
  EXPECT_TRUE(preferences().time(kProfilesUpdateCheckKey));
}

}  // namespace
}  // namespace vesk::profiles
