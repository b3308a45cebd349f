/*
 * Runs account deletion against an account service inside the test process, from the notifier's
 * call to what is left on the device. A deletion needs the session token of an earlier sign-in, so
 * most tests call start, then signIn, then deleteAccount, and check the final state together with
 * the stored token, the profile and the requests sent. Scripted answers cover the service's
 * refusals. Two tests put a child container over the fixture's own to make the secure store or the
 * profile database fail.
 */
#include <gtest/gtest.h>

#include "account/session/delete_account_notifier.h"
#include "account/session/logout_notifier.h"
#include "account_flow_test.h"

namespace vesk::account {
namespace {

using namespace std::chrono_literals;
using test::Json;

class DeleteAccountNotifierTest : public test::AccountFlowTest {
 protected:
  // The subscription is held until the state has been read, so that the notifier isn't let go
  // while the deletion runs or before its result is taken.
  DeleteAccountState deleteAccount(const std::string& password = test::kPassword) {
    auto& container = world_->container();
    const auto keep =
        container.listen(deleteAccountNotifierProvider, [](const auto*, const auto&) {});
    testing::await(container.notifier(deleteAccountNotifierProvider)->deleteAccount(password), 60s);
    return container.read(deleteAccountNotifierProvider);
  }
};

TEST_F(DeleteAccountNotifierTest, ADeletedAccountLeavesADeviceSignedOutWithoutItsProfile) {
  start(test::oneAccountUser());
  signIn();
  // Taken before the deletion, which removes it from the store; the request's header is compared
  // with it below.
  const auto token = world_->storedToken();
  EXPECT_EQ(deleteAccount(), DeleteAccountState::succeeded());
  // Everything happened before deleteAccount completed.
  EXPECT_EQ(aborts_, 1);
  // The connection is aborted and the tray rebuilt exactly once each, so the logout must not run
  // twice.
  EXPECT_EQ(trayRebuilds_, 1);
  EXPECT_TRUE(world_->world().rows().empty());
  EXPECT_FALSE(world_->storedToken());
  EXPECT_TRUE(log.has("DeleteAccountNotifier", "account deleted and device wiped"));
  const auto sent = world_->world().requests("/api/public/account/delete");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("authorization"), "Bearer " + token.value_or("?"));
  // The account is gone at the service too.
  auto& container = world_->container();
  const auto keep = container.listen(loginNotifierProvider, [](const auto*, const auto&) {});
  // The same credentials worked at the start of the test, so the refusal shows that the service
  // has dropped the user.
  testing::await(container.notifier(loginNotifierProvider)->login(test::kEmail, test::kPassword),
                 60s);
  EXPECT_EQ(container.read(loginNotifierProvider),
            LoginState::endedWith(LoginOutcome::invalidCredentials));
}

TEST_F(DeleteAccountNotifierTest, WithoutASessionTokenNothingIsSent) {
  start(test::oneAccountUser());
  EXPECT_EQ(deleteAccount(), DeleteAccountState::endedWith(DeleteAccountOutcome::needsLogin));
  // The missing token is noticed before a challenge is fetched, so no proof is worked out for a
  // request that can't be sent.
  EXPECT_EQ(world_->count("/api/public/pow/challenge"), 0u);
  EXPECT_EQ(world_->count("/api/public/account/delete"), 0u);
}

TEST_F(DeleteAccountNotifierTest, AWrongPasswordKeepsEverything) {
  start(test::oneAccountUser());
  signIn();
  // Made known as a secret before its first use, so that the log audit looks for it as well.
  testing::rememberSecret("not-the-password");
  EXPECT_EQ(deleteAccount("not-the-password"),
            DeleteAccountState::endedWith(DeleteAccountOutcome::invalidPassword));
  EXPECT_TRUE(world_->world().onlyProfile());
  EXPECT_TRUE(world_->storedToken());
  // A refused deletion must not reach the logout, which would cut a running connection.
  EXPECT_EQ(aborts_, 0);
}

struct DeleteCase {
  const char* name;
  // A list of scripted answers, used up one per request to the deletion path.
  Json answers;
  DeleteAccountOutcome expected;
};

// Joins the fixture's helpers with a parameter, as gtest asks of a fixture that doesn't derive
// from TestWithParam.
class DeleteAnswerTest : public DeleteAccountNotifierTest,
                         public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteAnswerTest, EndsWithTheOutcomeOfTheAnswerAndDeletesNothing) {
  auto account = test::oneAccountUser();
  // The script has to be in place before start, which hands the account section to the service.
  account["script"]["/api/public/account/delete"] = GetParam().answers;
  start(account);
  signIn();
  EXPECT_EQ(deleteAccount(), DeleteAccountState::endedWith(GetParam().expected));
  EXPECT_TRUE(world_->world().onlyProfile());
  EXPECT_TRUE(world_->storedToken());
  EXPECT_EQ(aborts_, 0);
}

Json answer(int status, Json body) { return Json{{"status", status}, {"json", std::move(body)}}; }

// The rows show that the code in the body counts beside the status: a 403 with ACCOUNT_LOCKED is
// final after one answer, while a 403 without a code is retried and so needs two. The names become
// part of the test names, where gtest accepts letters and digits but no spaces.
INSTANTIATE_TEST_SUITE_P(
    Answers, DeleteAnswerTest,
    ::testing::Values(
        DeleteCase{"SessionNoLongerCounts",
                   Json::array({answer(401, {{"error", "not signed in"}})}),
                   DeleteAccountOutcome::needsLogin},
        DeleteCase{"Locked", Json::array({answer(403, {{"code", "ACCOUNT_LOCKED"}})}),
                   DeleteAccountOutcome::accountLocked},
        DeleteCase{"PaymentInFlight", Json::array({answer(409, {{"code", "PAYMENT_IN_FLIGHT"}})}),
                   DeleteAccountOutcome::paymentInFlight},
        DeleteCase{"RateLimited", Json::array({answer(429, {{"error", "slow down"}})}),
                   DeleteAccountOutcome::rateLimited},
        DeleteCase{"AServerError", Json::array({answer(500, Json::object())}),
                   DeleteAccountOutcome::generic},
        // A bare 403 is the gate's: retried once with a fresh challenge.
        DeleteCase{"TheGateTwice",
                   Json::array({answer(403, Json::object()), answer(403, Json::object())}),
                   DeleteAccountOutcome::generic}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeleteAccountNotifierTest, AServiceNotReachedIsUnreachable) {
  start(test::oneAccountUser());
  signIn();
  // Switched after the sign-in, so a token is there and the failure comes from the connection, not
  // from needsLogin.
  world_->useUnreachableService();
  EXPECT_EQ(deleteAccount(), DeleteAccountState::endedWith(DeleteAccountOutcome::unreachable));
  EXPECT_TRUE(world_->world().onlyProfile());
}

TEST_F(DeleteAccountNotifierTest, ASecureStoreThatFailsEndsTheAttemptInsteadOfHoldingIt) {
  start(test::oneAccountUser());
  // A container on top of the fixture's, with a token store that has nothing behind it. The
  // notifier is overridden as well so that it is created in this container and finds the failing
  // store.
  foundation::ProviderContainer device(
      {sessionTokenStoreProvider.overrideWithValue(
           std::make_shared<SessionTokenStore>(std::make_shared<foundation::SecureStore>(nullptr))),
       deleteAccountNotifierProvider.overrideWith(
           [] { return std::make_shared<DeleteAccountNotifier>(); })},
      &world_->container());
  const auto keep = device.listen(deleteAccountNotifierProvider, [](const auto*, const auto&) {});
  const auto notifier = device.notifier(deleteAccountNotifierProvider);
  // The second round shows that the first failure left no attempt hanging that would block a later
  // one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    testing::await(notifier->deleteAccount(test::kPassword), 30s);
    EXPECT_EQ(device.read(deleteAccountNotifierProvider),
              DeleteAccountState::endedWith(DeleteAccountOutcome::generic));
  }
  EXPECT_TRUE(log.has("DeleteAccountNotifier", "unexpected account-delete failure"));
  // Without a readable token there is nothing to authorise the request with, so it isn't sent.
  EXPECT_EQ(world_->count("/api/public/account/delete"), 0u);
}

TEST_F(DeleteAccountNotifierTest, ALogoutThatFailsAfterTheDeletionIsReportedAsSuch) {
  start(test::oneAccountUser());
  signIn();
  // The sign-in went through the parent container. The logout is created here too, because it must
  // meet the repository that fails.
  foundation::ProviderContainer device(
      {profiles::profileRepositoryProvider.overrideWith(
           [](foundation::Ref&) -> QCoro::Task<std::shared_ptr<profiles::ProfileRepository>> {
             // The co_return below is not reached, but it makes the lambda a coroutine, so the
             // exception comes out when the task is awaited and not when it is called.
             throw std::runtime_error("the database is gone");
             co_return std::shared_ptr<profiles::ProfileRepository>();
           }),
       logoutNotifierProvider.overrideWith([] { return std::make_shared<LogoutNotifier>(); }),
       deleteAccountNotifierProvider.overrideWith(
           [] { return std::make_shared<DeleteAccountNotifier>(); })},
      &world_->container());
  const auto keep = device.listen(deleteAccountNotifierProvider, [](const auto*, const auto&) {});
  testing::await(device.notifier(deleteAccountNotifierProvider)->deleteAccount(test::kPassword),
                 60s);
  // The account is gone at the service and that can't be undone, so the deletion counts as
  // succeeded. The error stays with the logout notifier, and the log line says which half failed.
  EXPECT_EQ(device.read(deleteAccountNotifierProvider), DeleteAccountState::succeeded());
  EXPECT_TRUE(device.read(logoutNotifierProvider).hasError());
  EXPECT_TRUE(log.has("DeleteAccountNotifier", "account deleted; logout failed"));
  EXPECT_FALSE(log.contains("account deleted and device wiped"));
}

}  // namespace
}  // namespace vesk::account
