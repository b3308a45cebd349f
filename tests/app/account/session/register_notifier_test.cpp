#include <gtest/gtest.h>

#include "account/session/register_notifier.h"
#include "account/session/resend_verification_notifier.h"
#include "account_flow_test.h"

namespace vesk::account {
namespace {

using test::Json;

class RegisterNotifierTest : public test::AccountFlowTest {
 protected:
  // Submits one registration and returns the final state. The listener is held until that state
  // has been read, and the 60 s leave room for solving the challenge as well as for the request.
  RegisterState registerAccount(const std::string& email,
                                const std::string& password = "a-long-password",
                                const std::string& name = "Ana") {
    auto& container = world_->container();
    const auto keep = container.listen(registerNotifierProvider, [](const auto*, const auto&) {});
    testing::rememberSecret(password);
    testing::await(
        container.notifier(registerNotifierProvider)->registerAccount(email, password, name),
        std::chrono::seconds(60));
    return container.read(registerNotifierProvider);
  }
  // Same pattern as registerAccount, for the resend provider: listen, await the call, then read
  // the status it ended with.
  ResendStatus resend(const std::string& email) {
    auto& container = world_->container();
    const auto keep =
        container.listen(resendVerificationNotifierProvider, [](const auto*, const auto&) {});
    testing::await(
        container.notifier(resendVerificationNotifierProvider)->resendVerification(email),
        std::chrono::seconds(60));
    return container.read(resendVerificationNotifierProvider);
  }
};

TEST_F(RegisterNotifierTest, ANewAccountThroughTheGate) {
  start(test::oneAccountUser());
  EXPECT_EQ(registerAccount("new@vesk.test"), RegisterState::succeeded());
  const auto sent = world_->world().requests("/api/public/register");
  ASSERT_EQ(sent.size(), 1u);
  // Counted before the second registration below. One challenge was enough, and the request
  // carries no authorization header, as there is no session yet.
  EXPECT_EQ(world_->count("/api/public/pow/challenge"), 1u);
  EXPECT_FALSE(sent[0].header("authorization"));
  // The service took it: the same address again is a known one.
  EXPECT_EQ(registerAccount("new@vesk.test").outcome, RegisterOutcome::validationError);
}

TEST_F(RegisterNotifierTest, TheServicesOwnTextOfA400IsKept) {
  start(test::oneAccountUser());
  // A known address: the stand-in answers 400 with its own text.
  const auto known = registerAccount(test::kEmail);
  EXPECT_EQ(known.phase, RegisterPhase::outcome);
  EXPECT_EQ(known.outcome, RegisterOutcome::validationError);
  ASSERT_TRUE(known.message);
  EXPECT_FALSE(known.message->empty());
}

// One scripted answer and the state it must lead to. The name becomes the last part of the test's
// name, so it has to be unique and made of letters, digits or underscores.
struct ScriptedCase {
  const char* name;
  Json answer;
  RegisterState expected;
};

class RegisterAnswerTest : public RegisterNotifierTest,
                           public ::testing::WithParamInterface<ScriptedCase> {};

TEST_P(RegisterAnswerTest, EndsWithTheOutcomeOfItsStatus) {
  auto account = test::oneAccountUser();
  // Scripted answers are used up one per request, so a single entry is enough for the one
  // registration made here.
  account["script"]["/api/public/register"] = Json::array({GetParam().answer});
  start(account);
  EXPECT_EQ(registerAccount("new@vesk.test"), GetParam().expected);
}

// Only a 400 brings text into the state: the service's error if there is one, otherwise "request
// failed". For 429 and 500 the outcome stands alone, and "slow down" or "boom" is dropped. A 403
// ends as verifyFailed here even with a code such as APP_CHECK.
INSTANTIATE_TEST_SUITE_P(
    Answers, RegisterAnswerTest,
    ::testing::Values(
        ScriptedCase{"ABadRequestWithoutText", Json{{"status", 400}, {"json", Json::object()}},
                     RegisterState::endedWith(RegisterOutcome::validationError, "request failed")},
        ScriptedCase{
            "ABadRequestWithText",
            Json{{"status", 400}, {"json", {{"error", "Display name is taken"}}}},
            RegisterState::endedWith(RegisterOutcome::validationError, "Display name is taken")},
        ScriptedCase{"TooManyRequests", Json{{"status", 429}, {"json", {{"error", "slow down"}}}},
                     RegisterState::endedWith(RegisterOutcome::tooManyRequests)},
        ScriptedCase{"AnotherForbidden", Json{{"status", 403}, {"json", {{"code", "APP_CHECK"}}}},
                     RegisterState::endedWith(RegisterOutcome::verifyFailed)},
        ScriptedCase{"AServerError", Json{{"status", 500}, {"json", {{"error", "boom"}}}},
                     RegisterState::endedWith(RegisterOutcome::generic)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegisterNotifierTest, AGateThatRejectsTwiceIsAVerificationFailure) {
  auto account = test::oneAccountUser();
  // Both proofs are refused. The two challenges counted below show that the client tries once more
  // with a new challenge and then gives up, instead of going on without end.
  account["refuseProofs"] = 2;
  start(account);
  EXPECT_EQ(registerAccount("new@vesk.test"),
            RegisterState::endedWith(RegisterOutcome::verifyFailed));
  EXPECT_EQ(world_->count("/api/public/pow/challenge"), 2u);
}

TEST_F(RegisterNotifierTest, AServiceNotReachedIsUnreachable) {
  start(test::oneAccountUser());
  // Comes after start, so the world is fully set up and only the requests from here on fail to
  // arrive.
  world_->useUnreachableService();
  EXPECT_EQ(registerAccount("new@vesk.test"),
            RegisterState::endedWith(RegisterOutcome::unreachable));
}

TEST_F(RegisterNotifierTest, AnUnexpectedFailureIsGenericAndLogged) {
  auto account = test::oneAccountUser();
  // A challenge the client refuses to search: not an answer of the service.
  account["difficulty"] = 40;
  start(account);
  EXPECT_EQ(registerAccount("new@vesk.test"), RegisterState::endedWith(RegisterOutcome::generic));
  // A 500 also ends as generic, so the log entry is what marks this failure as one that no outcome
  // was foreseen for.
  EXPECT_TRUE(log.has("RegisterNotifier", "unexpected register failure"));
}

TEST_F(RegisterNotifierTest, ASecondSubmitWhileOneRunsIsIgnored) {
  auto account = test::oneAccountUser();
  // The 300 ms delay holds the first request open, so the second submit falls within its run. The
  // second uses another address, yet only one request may arrive, and the final state is that of
  // the first.
  account["script"]["/api/public/register"] =
      Json::array({{{"status", 200}, {"json", Json::object()}, {"delayMs", 300}}});
  start(account);
  auto& container = world_->container();
  const auto keep = container.listen(registerNotifierProvider, [](const auto*, const auto&) {});
  const auto notifier = container.notifier(registerNotifierProvider);
  auto first = notifier->registerAccount("new@vesk.test", "a-long-password", "Ana");
  auto second = notifier->registerAccount("other@vesk.test", "a-long-password", "Bo");
  testing::await(std::move(second));
  testing::await(std::move(first), std::chrono::seconds(60));
  EXPECT_EQ(world_->count("/api/public/register"), 1u);
  EXPECT_EQ(container.read(registerNotifierProvider), RegisterState::succeeded());
}

TEST_F(RegisterNotifierTest, AResendIsSentForAnyAddress) {
  start(test::oneAccountUser());
  // The address has no account here, and the result is still sent, so the status does not tell
  // whether an account exists.
  EXPECT_EQ(resend("nobody@vesk.test"), ResendStatus::sent);
  EXPECT_EQ(world_->count("/api/public/resend-verification"), 1u);
}

TEST_F(RegisterNotifierTest, AFailedResendIsToldAndLoggedByStatus) {
  auto account = test::oneAccountUser();
  account["script"]["/api/public/resend-verification"] =
      Json::array({{{"status", 500}, {"json", Json::object()}}});
  start(account);
  EXPECT_EQ(resend(test::kEmail), ResendStatus::failed);
  EXPECT_TRUE(log.has("ResendVerificationNotifier", "resend-verification failed: status 500"));
  // And again, this time sent.
  EXPECT_EQ(resend(test::kEmail), ResendStatus::sent);
}

}  // namespace
}  // namespace vesk::account
