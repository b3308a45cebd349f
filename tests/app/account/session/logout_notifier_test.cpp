/*
 * Runs the logout against a signed-in test world and checks what is left on the device afterwards.
 * Together the cases fix the order of the steps: the stored credentials go first, then the
 * connection is aborted, then the profile is deleted, and the tray is rebuilt only after that. A
 * failed abort is passed over, while a failure of the secure store or of the deletion ends the
 * logout with an error. The counters aborts_ and trayRebuilds_ show how far a run came.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "account/session/logout_notifier.h"
#include "account_flow_test.h"

namespace vesk::account {
namespace {

using namespace std::chrono_literals;

class LogoutNotifierTest : public test::AccountFlowTest {
 protected:
  // Runs one logout to its end and returns the state it left. The listener stays in scope through
  // both the await and the read, so the provider is listened to for the whole run. A failure of
  // the logout is found in the returned state, which is why callers look at hasError.
  foundation::AsyncValue<foundation::Unit> logout() {
    auto& container = world_->container();
    const auto keep = container.listen(logoutNotifierProvider, [](const auto*, const auto&) {});
    testing::await(container.notifier(logoutNotifierProvider)->logout(), 30s);
    return container.read(logoutNotifierProvider);
  }
};

TEST_F(LogoutNotifierTest, SignsTheDeviceOutAndRemovesTheProfileWithItsFiles) {
  start(test::oneAccountUser());
  signIn();
  // Without files at the start, the check for an empty list at the end would prove nothing, so the
  // test stops here if there are none.
  ASSERT_FALSE(world_->world().configFiles().isEmpty());
  QElapsedTimer clock;
  clock.start();
  const auto state = logout();
  EXPECT_FALSE(state.isLoading());
  EXPECT_FALSE(state.hasError());
  // The connection had its time to settle before the profile went (a timer may end up to 5 %
  // early).
  EXPECT_GE(clock.elapsed(), LogoutNotifier::kSettle.count() * 95 / 100);
  EXPECT_EQ(aborts_, 1);
  EXPECT_EQ(trayRebuilds_, 1);
  EXPECT_FALSE(world_->storedToken());
  EXPECT_FALSE(world_->storedUserId());
  EXPECT_TRUE(world_->world().rows().empty());
  EXPECT_TRUE(world_->world().configFiles().isEmpty())
      << world_->world().configFiles().join(",").toStdString();
  EXPECT_TRUE(log.has("LogoutNotifier", "logout complete"));
  // The provider may catch up with the deletion later, hence the wait. valueOr(true) counts a
  // state without a value as still having a profile, so only a real false ends it.
  EXPECT_TRUE(testing::spinUntil(
      [&] { return !world_->container().read(profiles::hasAnyProfileProvider).valueOr(true); }));
}

TEST_F(LogoutNotifierTest, WithoutAProfileOnlyTheCredentialsGo) {
  start(test::oneAccountUser());
  // A token is stored without signing in, which gives credentials with no profile beside them. The
  // token must still go, but there is no connection to abort and no tray to rebuild.
  world_->storeToken("st-left-behind");
  const auto state = logout();
  EXPECT_FALSE(state.hasError());
  EXPECT_FALSE(world_->storedToken());
  EXPECT_TRUE(log.has("LogoutNotifier", "logout called with no active profile"));
  EXPECT_EQ(aborts_, 0);
  EXPECT_EQ(trayRebuilds_, 0);
  EXPECT_FALSE(log.contains("logout complete"));
}

TEST_F(LogoutNotifierTest, AConnectionThatWillNotStopStillLetsTheProfileGo) {
  start(test::oneAccountUser());
  signIn();
  // Makes the abort fail. The logout logs this and goes on, so the profile is still removed and
  // the state holds no error.
  failAbort_ = true;
  const auto state = logout();
  EXPECT_FALSE(state.hasError());
  EXPECT_TRUE(log.has("LogoutNotifier", "disconnect during logout failed; proceeding with delete"));
  EXPECT_TRUE(world_->world().rows().empty());
  EXPECT_TRUE(log.contains("logout complete"));
}

TEST_F(LogoutNotifierTest, ASecondLogoutWhileOneRunsDoesNothing) {
  start(test::oneAccountUser());
  signIn();
  auto& container = world_->container();
  const auto keep = container.listen(logoutNotifierProvider, [](const auto*, const auto&) {});
  const auto notifier = container.notifier(logoutNotifierProvider);
  auto first = notifier->logout();
  auto second = notifier->logout();
  // Neither task has been awaited yet, so the first call must set the loading state before it
  // first suspends. That state is what a second call can meet.
  EXPECT_TRUE(container.read(logoutNotifierProvider).isLoading());
  // The ignored call is awaited first, without the 30 s given to the real one, since it has no
  // work to wait for.
  testing::await(std::move(second));
  testing::await(std::move(first), 30s);
  EXPECT_EQ(aborts_, 1);
  EXPECT_EQ(trayRebuilds_, 1);
  EXPECT_FALSE(container.read(logoutNotifierProvider).isLoading());
}

TEST_F(LogoutNotifierTest, ASecureStoreThatFailsEndsTheLogoutBeforeAnythingElse) {
  start(test::oneAccountUser());
  signIn();
  // The logout of a device whose session store (a platform without a secure store) fails.
  foundation::ProviderContainer device(
      {sessionTokenStoreProvider.overrideWithValue(
           std::make_shared<SessionTokenStore>(std::make_shared<foundation::SecureStore>(nullptr))),
       logoutNotifierProvider.overrideWith([] { return std::make_shared<LogoutNotifier>(); })},
      &world_->container());
  // The notifier is overridden in this container along with the store, so that it is created here
  // and works with the failing store, while everything else comes from the parent container.
  const auto keep = device.listen(logoutNotifierProvider, [](const auto*, const auto&) {});
  testing::await(device.notifier(logoutNotifierProvider)->logout(), 30s);
  EXPECT_TRUE(device.read(logoutNotifierProvider).hasError());
  EXPECT_EQ(aborts_, 0);
  EXPECT_EQ(trayRebuilds_, 0);
  // The profile survives because the error comes before the abort and the deletion.
  EXPECT_TRUE(world_->world().onlyProfile());
}

TEST_F(LogoutNotifierTest, AProfileThatCannotBeDeletedFailsTheLogout) {
  start(test::oneAccountUser());
  signIn();
  foundation::ProviderContainer device(
      {profiles::profileRepositoryProvider.overrideWith(
           [](foundation::Ref&) -> QCoro::Task<std::shared_ptr<profiles::ProfileRepository>> {
             throw std::runtime_error("the database is gone");
             // Never reached, but a co_return makes the lambda a coroutine. The exception is then
             // kept in the task and surfaces where the repository is awaited; without it, the
             // throw would leave the call itself.
             co_return std::shared_ptr<profiles::ProfileRepository>();
           }),
       logoutNotifierProvider.overrideWith([] { return std::make_shared<LogoutNotifier>(); })},
      &world_->container());
  const auto keep = device.listen(logoutNotifierProvider, [](const auto*, const auto&) {});
  testing::await(device.notifier(logoutNotifierProvider)->logout(), 30s);
  EXPECT_TRUE(device.read(logoutNotifierProvider).hasError());
  EXPECT_TRUE(log.has("LogoutNotifier", "failed to delete profile during logout"));
  // The connection was already aborted when the deletion failed, but the tray is rebuilt only
  // after a deletion that worked.
  EXPECT_EQ(aborts_, 1);
  EXPECT_EQ(trayRebuilds_, 0);
  EXPECT_FALSE(log.contains("logout complete"));
  // The credentials went first; the profile stays.
  EXPECT_FALSE(world_->storedToken());
  EXPECT_TRUE(world_->world().onlyProfile());
}

}  // namespace
}  // namespace vesk::account
