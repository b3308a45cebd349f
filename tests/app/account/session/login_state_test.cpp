/*
 * Checks three conversions used in signing in: a service error to a login outcome, an account
 * status text to its enum value, and a login state to its printed form. The first two run through
 * tables, so a new rule is covered by adding a row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/session/account_status.h"
#include "account/session/login_state.h"
#include "records/record.h"

namespace vesk::account {
namespace {

TEST(LoginStateTest, AFailureMapsToTheFirstOutcomeThatMatches) {
  struct Case {
    int status;
    std::optional<std::string> code;
    LoginOutcome outcome;
  };
  // The rows pin the order of the checks. Status 0 wins over a code, so 0 with EMAIL_NOT_VERIFIED
  // is unreachable; a known code wins over the bare status, so 403 with that same code is not
  // verifyFailed.
  const std::vector<Case> cases{
      {0, std::nullopt, LoginOutcome::unreachable},
      {0, "EMAIL_NOT_VERIFIED", LoginOutcome::unreachable},
      {403, "EMAIL_NOT_VERIFIED", LoginOutcome::emailNotVerified},
      {401, "ACCOUNT_SUSPENDED", LoginOutcome::accountSuspended},
      {423, "ACCOUNT_DEACTIVATED", LoginOutcome::accountDeactivated},
      {401, std::nullopt, LoginOutcome::invalidCredentials},
      {401, "INVALID_CREDENTIALS", LoginOutcome::invalidCredentials},
      {403, std::nullopt, LoginOutcome::verifyFailed},
      {403, "REAUTH_REQUIRED", LoginOutcome::verifyFailed},
      {429, std::nullopt, LoginOutcome::generic},
      {500, "account_suspended", LoginOutcome::generic},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ does not stop the loop, so the trace names the failing row, as in "401 -" for a
    // 401 without a code.
    SCOPED_TRACE(std::to_string(c.status) + " " + c.code.value_or("-"));
    EXPECT_EQ(loginOutcomeFromError(AuthApiException(c.status, c.code, "m")), c.outcome);
  }
}

TEST(LoginStateTest, AccountStatusesAreComparedExactly) {
  struct Case {
    std::optional<std::string_view> text;
    AccountStatus status;
  };
  // Neither case nor spaces are normalised, and the enumerator's own spelling, pendingPayment, is
  // not accepted for pending_payment.
  const std::vector<Case> cases{
      {"active", AccountStatus::active},
      {"pending_payment", AccountStatus::pendingPayment},
      {"deactivated", AccountStatus::deactivated},
      {"Active", AccountStatus::unknown},
      {" active", AccountStatus::unknown},
      {"pendingPayment", AccountStatus::unknown},
      {"", AccountStatus::unknown},
      {std::nullopt, AccountStatus::unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(parseAccountStatus(c.text), c.status);
}

TEST(LoginStateTest, TextForms) {
  EXPECT_EQ(foundation::textOf(LoginState{}), "LoginState(phase: LoginPhase.idle, outcome: null)");
  EXPECT_EQ(foundation::textOf(LoginState::endedWith(LoginOutcome::accountMismatch)),
            "LoginState(phase: LoginPhase.outcome, outcome: LoginOutcome.accountMismatch)");
}

}  // namespace
}  // namespace vesk::account
