#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include "account/client/auth_api_exception.h"
#include "records/enum_names.h"
#include "records/record.h"

namespace vesk::account {

VESK_ENUM(LoginPhase, idle, submitting, outcome, success)

// Why a sign-in ended without success, as the sign-in screen tells the user.
VESK_ENUM(LoginOutcome, invalidCredentials, emailNotVerified, accountSuspended, accountDeactivated,
          pendingPayment, pendingActivation, expired, verifyFailed, unreachable, accountMismatch,
          updateRequired, generic)

// idle (at first), submitting, success, or outcome with the reason.
struct LoginState {
  LoginPhase phase = LoginPhase::idle;
  std::optional<LoginOutcome> outcome;

  static LoginState submitting() { return {LoginPhase::submitting, std::nullopt}; }
  static LoginState succeeded() { return {LoginPhase::success, std::nullopt}; }
  static LoginState endedWith(LoginOutcome outcome) { return {LoginPhase::outcome, outcome}; }

  bool operator==(const LoginState&) const = default;
  static constexpr std::string_view kRecordName = "LoginState";
  static constexpr auto kFields = std::tuple{foundation::field("phase", &LoginState::phase),
                                             foundation::field("outcome", &LoginState::outcome)};
};

// The outcome of a failed request, first match wins: not reached, the account codes, 401, 403,
// else generic (a 429 that survived the retry included).
LoginOutcome loginOutcomeFromError(const AuthApiException& failure);

}  // namespace vesk::account
