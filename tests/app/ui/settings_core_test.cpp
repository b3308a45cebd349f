// The settings that the core takes, from the settings screen to the stand-in core: ad blocking
// and the connection test address as options (the running connection restarts with them), the
// memory limit with the next start.
#include <gtest/gtest.h>

#include "account/notices/in_app_notification_controller.h"
#include "connection_world.h"
#include "event_loop.h"
#include "keyring_support.h"
#include "qml_harness.h"
#include "ui/shell/option_reconnect_notice.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {
namespace {

using namespace std::chrono_literals;
using core::testing::ConnectionWorld;
using vesk::testing::await;
using vesk::testing::spinUntil;

class SettingsCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VESK_REQUIRE_PRIVATE_KEYRING();
    world_ = std::make_unique<ConnectionWorld>();
    world_->storeProfile("home", "Home", true);
    world_->setUpCore();
    // The app shell keeps the option watcher and says when it restarts the connection.
    watcher_ = followOptionReconnects(world_->container());
    ProviderScope::set(&world_->container());
    harness_ = std::make_unique<vesk::testing::QmlHarness>(600, 900);
    harness_->load(R"(
      import QtQuick
      import Vesk.Ui
      SettingsPage { })");
  }
  void TearDown() override {
    harness_.reset();
    ProviderScope::set(nullptr);
    watcher_.close();
    world_.reset();
  }

  // The core's log lines since `from` that start with `prefix`.
  std::vector<std::string> coreLines(const std::string& prefix, std::size_t from = 0) {
    std::vector<std::string> lines;
    const auto& buffer = world_->core()->logBuffer();
    for (std::size_t i = from; i < buffer.size(); ++i)
      if (buffer[i].message().starts_with(prefix)) lines.push_back(buffer[i].message());
    return lines;
  }
  bool coreSaid(const std::string& prefix, const std::string& part, std::size_t from = 0) {
    for (const auto& line : coreLines(prefix, from))
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  void tapSwitch(const char* row) {
    QQuickItem* found = nullptr;
    for (auto* item : harness_->findAll(QString::fromLatin1(row)))
      if (item->isVisible()) found = item;
    ASSERT_NE(found, nullptr) << row;
    harness_->click(found);
    harness_->settle(100ms);
  }

  account::InAppNotificationController& toasts() {
    return *world_->container().read(account::inAppNotificationControllerProvider);
  }

  std::unique_ptr<ConnectionWorld> world_;
  foundation::ProviderSubscription watcher_;
  std::unique_ptr<vesk::testing::QmlHarness> harness_;
};

TEST_F(SettingsCoreTest, AnOptionChangedWhileDisconnectedRestartsNothingAndSaysNothing) {
  const auto mark = world_->core()->logBuffer().size();
  tapSwitch("blockAdsRow");
  EXPECT_EQ(world_->boolPreference("block-ads"), false);
  vesk::testing::spinFor(300ms);
  EXPECT_EQ(toasts().count(), 0);
  EXPECT_TRUE(coreLines("settings [", mark).empty());
}

TEST_F(SettingsCoreTest, AdBlockingReachesTheRunningCoreAndTheMemoryLimitTheNextStart) {
  world_->connect();
  ASSERT_TRUE(coreSaid("settings [", "\"block-ads\":true"));
  // The default: the limit is off, as the start request says (the core may log it a little
  // after the settings).
  EXPECT_TRUE(spinUntil([&] { return !coreLines("memory limit [off]").empty(); }, 10s));

  const auto mark = world_->core()->logBuffer().size();
  tapSwitch("blockAdsRow");
  EXPECT_EQ(world_->boolPreference("block-ads"), false);
  // The watcher restarts the connection with the new options, and the shell says so.
  EXPECT_TRUE(spinUntil(
      [&] { return toasts().message() == "Reconnecting for taking into account the changes..."; },
      5s));
  EXPECT_EQ(toasts().type(), account::NotificationType::info);
  EXPECT_TRUE(spinUntil([&] { return coreSaid("settings [", "\"block-ads\":false", mark); }, 10s));
  EXPECT_TRUE(world_->waitForConnected());
  // The next change while connected says so again.
  toasts().dismissAll();
  spinUntil([&] { return toasts().count() == 0; }, 2s);
  tapSwitch("blockAdsRow");
  EXPECT_TRUE(spinUntil(
      [&] { return toasts().message() == "Reconnecting for taking into account the changes..."; },
      5s));
  EXPECT_TRUE(spinUntil([&] { return coreSaid("settings [", "\"block-ads\":true", mark); }, 10s));
  EXPECT_TRUE(world_->waitForConnected());

  tapSwitch("memoryLimitRow");
  EXPECT_EQ(world_->boolPreference("disable_memory_limit"), false);
  // Read at the next start.
  const auto beforeRestart = world_->core()->logBuffer().size();
  await(world_->notifier()->toggleConnection());
  ASSERT_TRUE(world_->waitForDisconnected());
  world_->connect();
  EXPECT_TRUE(
      spinUntil([&] { return !coreLines("memory limit [on]", beforeRestart).empty(); }, 10s));
}

}  // namespace
}  // namespace vesk::ui
