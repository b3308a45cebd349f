#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "account/verdict/account_state.h"

namespace vesk::account {

using Json = nlohmann::ordered_json;

// Why a stored record could not be read as a verdict.
struct AccountRecordUnreadable {
  std::string reason;
  bool operator==(const AccountRecordUnreadable&) const = default;
};

// The "details" object: paymentProvider, billingPeriod, expiresAt, manageUrl, accountId,
// storeStatus, endedAt, renewUrl, each written (null when absent); the times as whole seconds
// since the epoch.
Json accountExpiryToJson(const AccountExpiry& expiry);
// Reads a "details" object back with the tolerant readers; a time beyond the calendar fails.
std::expected<AccountExpiry, AccountRecordUnreadable> accountExpiryFromJson(const Json& details);

// {"kind": "expired", "detectedAt": <ISO 8601>, "details": {...}}
Json expiredStateToJson(const AccountExpired& state);
// {"kind": "unavailable", "detectedAt": <ISO 8601>, "code": <code>}
Json unavailableStateToJson(const AccountUnavailable& state);
// {"kind": "active"}
Json activeStateToJson();
Json accountStateToJson(const AccountState& state);

// Reads a record: a "detectedAt" that is no ISO 8601 date-time, an unknown kind, or an unavailable
// verdict without a code reads as AccountActive. A "detectedAt" of another type than text, or a
// time beyond the calendar in the details, fails.
std::expected<AccountState, AccountRecordUnreadable> accountStateFromJson(const Json& record);

}  // namespace vesk::account
