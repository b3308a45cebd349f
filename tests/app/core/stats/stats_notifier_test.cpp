// The traffic statistics on the real connection to the stand-in core: figures while connected,
// the empty value otherwise and in place of a failure, and the stream's life after its listeners.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "connection_world.h"
#include "core/state/service_running.h"
#include "core/stats/stats_notifier.h"
#include "core_test_support.h"
#include "keyring_support.h"

namespace vesk::core {
namespace {

using testing::ConnectionWorld;
using testing::ScenarioFile;
using vesk::testing::spinFor;
using vesk::testing::spinUntil;
using namespace std::chrono_literals;

bool isEmpty(const ncore::SystemInfo& info) {
  return info.SerializeAsString() == ncore::SystemInfo().SerializeAsString();
}

// Every value the statistics give, with the moment it came.
struct Received {
  ncore::SystemInfo info;
  qint64 at;
};

class StatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VESK_REQUIRE_PRIVATE_KEYRING();
    clock_.start();
  }
  void makeWorld(std::vector<foundation::Override> overrides = {}) {
    world_ = std::make_unique<ConnectionWorld>(std::move(overrides));
    world_->storeProfile("p", "Stats profile", true);
    world_->setUpCore();
  }
  void follow() {
    using Value = foundation::AsyncValue<ncore::SystemInfo>;
    listening_ = world_->container().listen(
        statsNotifierProvider,
        [this](const Value*, const Value& next) {
          if (next.hasError()) ++errors_;
          if (!next.isLoading() && next.hasValue() && !next.hasError())
            received_.push_back({*next.valueOrNone(), clock_.elapsed()});
        },
        true);
  }
  int watchingStats() const { return world_->count("CoreService", "watching stats"); }
  bool anyFigures() const {
    return std::ranges::any_of(received_, [](const Received& r) { return !isEmpty(r.info); });
  }

  QElapsedTimer clock_;
  std::unique_ptr<ConnectionWorld> world_;
  foundation::ProviderSubscription listening_;
  std::vector<Received> received_;
  int errors_ = 0;
};

TEST_F(StatsTest, NotConnectedGivesOneEmptyValueWithoutAskingTheCore) {
  makeWorld();
  follow();
  spinFor(1500ms);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_TRUE(isEmpty(received_[0].info));
  EXPECT_EQ(watchingStats(), 0);
  EXPECT_EQ(errors_, 0);
}

TEST_F(StatsTest, FiguresFlowWhileConnectedAndStopWithinATickOfTheDisconnect) {
  makeWorld();
  follow();
  world_->connect();
  ASSERT_TRUE(spinUntil([&] { return anyFigures(); }, 10s));
  const auto& first =
      std::ranges::find_if(received_, [](const Received& r) { return !isEmpty(r.info); })->info;
  EXPECT_EQ(first.currentprofile(), "Stats profile");
  EXPECT_GT(first.memory(), 0);
  // The core sends its figures once a second.
  const auto before = received_.size();
  ASSERT_TRUE(spinUntil([&] { return received_.size() >= before + 2; }, 5s));
  EXPECT_EQ(watchingStats(), 1);

  qint64 left = -1;
  auto running =
      world_->container().listen(serviceRunningProvider, [&](const bool*, const bool& up) {
        if (!up && left < 0) left = clock_.elapsed();
      });
  vesk::testing::await(world_->notifier()->toggleConnection());
  ASSERT_TRUE(world_->waitForDisconnected());
  spinFor(2500ms);
  ASSERT_GE(left, 0);
  ASSERT_FALSE(received_.empty());
  EXPECT_TRUE(isEmpty(received_.back().info));
  for (const auto& r : received_) {
    if (isEmpty(r.info) || r.at < left) continue;
    EXPECT_LT(r.at - left, 1000) << "figures " << r.at - left << " ms after the disconnect";
  }
  // The empty value came within a tick of the connection leaving connected.
  const auto emptyAfter = std::ranges::find_if(
      received_, [&](const Received& r) { return r.at >= left && isEmpty(r.info); });
  ASSERT_NE(emptyAfter, received_.end());
  EXPECT_LT(emptyAfter->at - left, 1000);
  EXPECT_EQ(errors_, 0);
}

TEST_F(StatsTest, AFailureOfTheStreamShowsZerosInsteadOfAnError) {
  // Figures, and half a second later the failure (values that come together reach the state as
  // the newest alone).
  ScenarioFile scenario(R"({"calls": {"GetSystemInfoStream": {
      "1": {"messages": [{"memory": 1000, "uplink": 10}, {"memory": 2000, "uplink": 20}],
            "intervalMs": 500, "end": {"code": 2, "message": "HTTP/2 error: stream reset"}}}}})");
  makeWorld();
  follow();
  world_->connect();
  ASSERT_TRUE(spinUntil([&] { return anyFigures(); }, 10s));
  ASSERT_TRUE(spinUntil([&] { return isEmpty(received_.back().info); }, 5s));
  EXPECT_EQ(errors_, 0);
  EXPECT_FALSE(world_->container().read(statsNotifierProvider).hasError());
  // The failed stream ends there; nothing reopens it while the connection stays up.
  spinFor(1500ms);
  EXPECT_TRUE(isEmpty(received_.back().info));
  EXPECT_EQ(watchingStats(), 1);
}

TEST_F(StatsTest, TheStreamOutlivesItsLastListenerForItsKeepAliveTime) {
  makeWorld(
      {statsNotifierProvider.overrideWith([] { return std::make_shared<StatsNotifier>(400ms); })});
  world_->connect();
  follow();
  ASSERT_TRUE(spinUntil([&] { return anyFigures(); }, 10s));
  listening_.close();
  spinFor(150ms);
  // Back within the time: the same stream goes on.
  follow();
  EXPECT_TRUE(world_->container().exists(statsNotifierProvider));
  const auto before = received_.size();
  ASSERT_TRUE(spinUntil([&] { return received_.size() > before + 1; }, 5s));
  EXPECT_EQ(watchingStats(), 1);
  listening_.close();
  spinFor(200ms);
  EXPECT_TRUE(world_->container().exists(statsNotifierProvider));
  ASSERT_TRUE(spinUntil([&] { return !world_->container().exists(statsNotifierProvider); }, 2s));
  // Asked again, it opens a fresh stream.
  follow();
  ASSERT_TRUE(spinUntil([&] { return watchingStats() == 2; }, 5s));
}

}  // namespace
}  // namespace vesk::core
