#pragma once

#include <optional>
#include <string_view>

#include "records/enum_names.h"

namespace vesk::account {

// The state of the account as a sign-in answer reports it.
VESK_ENUM(AccountStatus, active, pendingPayment, pendingActivation, pendingVerification, expired,
          suspended, deactivated, unknown)

// "active", "pending_payment", ... compared exactly; any other text, or none, is unknown.
AccountStatus parseAccountStatus(std::optional<std::string_view> text);

}  // namespace vesk::account
