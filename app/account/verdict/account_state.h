#pragma once

#include <string>
#include <variant>

#include "account/readers/iso_time.h"
#include "profiles/model/account_expiry.h"

namespace vesk::account {

using profiles::AccountExpiry;

// The account behind the active profile may be used.
struct AccountActive {
  bool operator==(const AccountActive&) const = default;
  std::string toText() const { return "AccountActive"; }
};

// The plan has ended; `since` is when that was first seen.
struct AccountExpired {
  AccountExpiry details;
  UtcTime since;

  bool operator==(const AccountExpired&) const = default;
  // "AccountExpired(AccountExpiry(...), since 2024-05-01T10:00:00.000Z)"
  std::string toText() const;
};

// The service has declared the account unusable (suspended, closed, deleted, pending), with its
// code, e.g. "ACCOUNT_SUSPENDED"; `since` is when that was first seen.
struct AccountUnavailable {
  std::string code;
  UtcTime since;

  bool operator==(const AccountUnavailable&) const = default;
  // "AccountUnavailable(ACCOUNT_SUSPENDED, since 2024-05-01T10:00:00.000Z)"
  std::string toText() const;
};

// The account verdict of the active profile. Values of different variants are never equal.
using AccountState = std::variant<AccountActive, AccountExpired, AccountUnavailable>;

bool isAccountActive(const AccountState& state);
std::string accountStateText(const AccountState& state);

// "AccountExpiry(<paymentProvider>, <billingPeriod>, <expiresAt>, <host of manageUrl>)", "null"
// for what is absent: the account id, the full addresses and the other fields never reach a log.
std::string accountExpiryText(const AccountExpiry& expiry);

}  // namespace vesk::account
