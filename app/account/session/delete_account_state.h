#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include "account/client/auth_api_exception.h"
#include "records/enum_names.h"
#include "records/record.h"

namespace vesk::account {

VESK_ENUM(DeleteAccountPhase, idle, deleting, outcome, success)

// Why a deletion ended with the account still there.
VESK_ENUM(DeleteAccountOutcome, invalidPassword, needsLogin, accountLocked, paymentInFlight,
          rateLimited, unreachable, generic)

// idle (at first), deleting, success, or outcome with the reason.
struct DeleteAccountState {
  DeleteAccountPhase phase = DeleteAccountPhase::idle;
  std::optional<DeleteAccountOutcome> outcome;

  static DeleteAccountState deleting() { return {DeleteAccountPhase::deleting, std::nullopt}; }
  static DeleteAccountState succeeded() { return {DeleteAccountPhase::success, std::nullopt}; }
  static DeleteAccountState endedWith(DeleteAccountOutcome outcome) {
    return {DeleteAccountPhase::outcome, outcome};
  }

  bool operator==(const DeleteAccountState&) const = default;
  static constexpr std::string_view kRecordName = "DeleteAccountState";
  static constexpr auto kFields =
      std::tuple{foundation::field("phase", &DeleteAccountState::phase),
                 foundation::field("outcome", &DeleteAccountState::outcome)};
};

// First match wins: not reached, 401 (a wrong password, or a session that no longer counts), the
// account's codes, 429, else generic.
DeleteAccountOutcome deleteOutcomeFromError(const AuthApiException& failure);

}  // namespace vesk::account
