#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "account/client/auth_api_exception.h"
#include "records/enum_names.h"
#include "records/record.h"

namespace vesk::account {

VESK_ENUM(RegisterPhase, idle, submitting, outcome, success)

// Why a sign-up ended without an account: by the answer's status (400, 429, 403, none, other).
VESK_ENUM(RegisterOutcome, validationError, tooManyRequests, verifyFailed, unreachable, generic)

// idle (at first), submitting, success, or outcome with the reason and, for a 400, the service's
// own text.
struct RegisterState {
  RegisterPhase phase = RegisterPhase::idle;
  std::optional<RegisterOutcome> outcome;
  std::optional<std::string> message;

  static RegisterState submitting() { return {RegisterPhase::submitting, {}, {}}; }
  static RegisterState succeeded() { return {RegisterPhase::success, {}, {}}; }
  static RegisterState endedWith(RegisterOutcome outcome, std::optional<std::string> message = {}) {
    return {RegisterPhase::outcome, outcome, std::move(message)};
  }

  bool operator==(const RegisterState&) const = default;
  static constexpr std::string_view kRecordName = "RegisterState";
  static constexpr auto kFields = std::tuple{foundation::field("phase", &RegisterState::phase),
                                             foundation::field("outcome", &RegisterState::outcome),
                                             foundation::field("message", &RegisterState::message)};
};

// By status only: 0 unreachable, 400 validationError, 403 verifyFailed, 429 tooManyRequests,
// else generic; the code is not looked at.
RegisterOutcome registerOutcomeFromError(const AuthApiException& failure);

}  // namespace vesk::account
