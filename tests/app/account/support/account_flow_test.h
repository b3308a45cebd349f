#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "account/session/login_notifier.h"
#include "account/watch/account_shell.h"
#include "account_world.h"

namespace vesk::account::test {

// A test of an account flow: the world, what the flow asked of the shell (connection, tray), and
// a device signed in through the real sign-in when a test needs one.
class AccountFlowTest : public profiles::test::FetchTest {
 protected:
  void start(Json account, std::vector<foundation::Override> more = {}) {
    world_ = std::make_unique<AccountWorld>(std::move(account), std::move(more));
    auto& container = world_->container();
    *container.read(accountShellProvider) =
        AccountShell{.abortConnection = [this]() -> QCoro::Task<void> {
                       ++aborts_;
                       if (failAbort_) throw std::runtime_error("the core did not stop");
                       co_return;
                     },
                     .rebuildTray = [this] { ++trayRebuilds_; }};
    listening_.push_back(
        container.listen(profiles::hasAnyProfileProvider, [](const auto*, const auto&) {}));
    listening_.push_back(
        container.listen(profiles::activeProfileProvider, [](const auto*, const auto&) {}));
    vesk::testing::spinUntil(
        [&] { return container.read(profiles::hasAnyProfileProvider).hasValue(); });
  }
  void TearDown() override {
    listening_.clear();
    world_.reset();
    FetchTest::TearDown();
  }

  // Signs in as the user of the scenario: the profile and the session, as on a real device.
  void signIn() {
    auto& container = world_->container();
    const auto keep = container.listen(loginNotifierProvider, [](const auto*, const auto&) {});
    vesk::testing::await(container.notifier(loginNotifierProvider)->login(kEmail, kPassword),
                         std::chrono::seconds(60));
    ASSERT_EQ(container.read(loginNotifierProvider), LoginState::succeeded());
    ASSERT_TRUE(world_->world().onlyProfile());
    ASSERT_TRUE(world_->storedToken());
    vesk::testing::spinUntil([&] {
      return container.read(profiles::activeProfileProvider).valueOr(std::nullopt).has_value();
    });
  }

  std::unique_ptr<AccountWorld> world_;
  std::vector<foundation::ProviderSubscription> listening_;
  int aborts_ = 0;
  int trayRebuilds_ = 0;
  bool failAbort_ = false;
};

}  // namespace vesk::account::test
