#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clock/clock_provider.h"
#include "clock/manual_clock.h"
#include "clock/system_clock.h"
#include "fetch/fetch_test_support.h"
#include "i18n/app_texts.h"
#include "i18n/translations.h"
#include "preferences/preferences_providers.h"
#include "profiles/notices/user_notices.h"
#include "profiles/refresh/foreground_profiles_update_notifier.h"
#include "profiles/refresh/refresh_preferences.h"

namespace vesk::profiles::test {

using namespace std::chrono_literals;

// A generated configuration of two locations on `server` (which names the hub).
inline std::string hubConfig(const std::string& server) {
  return R"({"count": 2, "server": ")" + server + R"(", "port": 9})";
}

// The refresh holder as the root view keeps it, over the real stand-in subscription server and
// core, the real database, preference store and secure store, on a clock the test moves.
class RefreshTest : public FetchTest {
 protected:
  void TearDown() override {
    // What the holder said, for a failure's report.
    if (HasFailure())
      for (const auto& record : log.records())
        std::printf("  %s: %s %s\n", record.loggerName.c_str(), record.message.c_str(),
                    record.error.value_or("").c_str());
    FetchTest::TearDown();
  }

  // `lag`: how far the test's clock starts behind the real one (the stand-in core stamps its
  // results with the real time).
  void start(const Json& scenario, std::vector<foundation::Override> more = {},
             std::chrono::seconds lag = 0s) {
    clock_ = std::make_shared<foundation::ManualClock>(
        std::chrono::floor<std::chrono::seconds>(foundation::SystemClock().now()) - lag);
    more.push_back(i18n::translationsProvider.overrideWithValue(
        std::make_shared<const i18n::AppTexts>(i18n::englishTable())));
    more.push_back(foundation::clockProvider.overrideWithValue(clock_));
    world_ = std::make_unique<FetchWorld>(scenario, std::move(more));
    auto& container = world_->container();
    vesk::testing::await(container.future(foundation::sharedPreferencesProvider));
    listening_.push_back(container.listen(hasAnyProfileProvider, [](const auto*, const auto&) {}));
    noticeSubscription_ =
        container.read(userNoticesProvider)->notices().listen([this](const UserNotice& notice) {
          notices_.push_back(notice);
        });
    ASSERT_TRUE(
        vesk::testing::spinUntil([&] { return container.read(hasAnyProfileProvider).hasValue(); }));
  }
  // The root view's hold on the holder.
  void keepHolder() {
    listening_.push_back(world_->container().listen(foregroundProfilesUpdateNotifierProvider,
                                                    [](const auto*, const auto&) {}));
  }
  // Stores the profile of `path` as an import would, and waits for the first cycle it starts.
  std::string importAndSettle(const std::string& path) {
    const auto id = import(path);
    EXPECT_TRUE(waitForLine("skipping profile [" + id + "] update"));
    EXPECT_TRUE(cycleEnded());
    return id;
  }
  // Stores the profile of `path` as an import would.
  std::string import(const std::string& path) {
    vesk::testing::rememberSecret(world_->url(path));
    const auto done = world_->fetch(path);
    EXPECT_TRUE(done) << (done ? "" : foundation::textOf(done.error()));
    const auto profile = world_->onlyProfile();
    return profile ? profile->id : std::string();
  }
  std::shared_ptr<ForegroundProfilesUpdateNotifier> holder() {
    return world_->container().notifier(foregroundProfilesUpdateNotifierProvider);
  }
  RefreshPreferences preferences() {
    return RefreshPreferences(
        world_->container().read(foundation::sharedPreferencesProvider).requireValue());
  }
  // Waits (in real time) until no cycle runs.
  bool cycleEnded() {
    return vesk::testing::spinUntil([&] { return !holder()->cycleRunning(); }, 20s);
  }
  // Moves the clock by `span` in steps, letting the event loop run after each and any cycle it
  // started end before the clock moves on.
  void pass(std::chrono::microseconds span, std::chrono::microseconds step = 1s) {
    for (std::chrono::microseconds done{0}; done < span; done += step) {
      clock_->advance(std::min(step, span - done));
      vesk::testing::spinFor(3ms);
      EXPECT_TRUE(cycleEnded());
    }
  }
  // Waits (in real time) until `line` has been logged `times` times.
  bool waitForLine(const std::string& line, int times = 1) {
    return vesk::testing::spinUntil([&] { return linesLike(line) >= times; }, 20s);
  }
  int linesLike(const std::string& line) const {
    int count = 0;
    for (const auto& message : log.messages())
      if (message.find(line) != std::string::npos) ++count;
    return count;
  }
  std::size_t requestsTo(const std::string& path, const std::string& tier = "") const {
    std::size_t count = 0;
    for (const auto& request : world_->requests(path)) {
      std::string sent;
      for (const auto& [name, value] : request.headers)
        if (name == "x-vesk-hub-tier") sent = value;
      if (sent == tier) ++count;
    }
    return count;
  }
  std::string header(const standin::LoggedRequest& request, const std::string& name) const {
    for (const auto& [key, value] : request.headers)
      if (key == name) return value;
    return "";
  }

  std::shared_ptr<foundation::ManualClock> clock_;
  std::unique_ptr<FetchWorld> world_;
  std::vector<foundation::ProviderSubscription> listening_;
  foundation::Subscription noticeSubscription_;
  std::vector<UserNotice> notices_;
};

}  // namespace vesk::profiles::test
