#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "account/verdict/account_state.h"
#include "preferences/shared_preferences.h"
#include "providers/providers_fwd.h"

namespace vesk::account {

// The preference that holds the one stored verdict, of one profile.
inline constexpr char kAccountStateKey[] = "account_state";

// The stored account verdict: at most one record, for one profile, as JSON text in the preference
// store. Only expired and unavailable verdicts are stored; an active one is no record.
class AccountStateStore {
 public:
  explicit AccountStateStore(std::shared_ptr<foundation::SharedPreferences> preferences)
      : preferences_(std::move(preferences)) {}

  // The verdict stored for `profileId`. Anything else (no record, another profile's, a record that
  // cannot be read) is AccountActive, silently.
  AccountState readAccountState(std::string_view profileId) const;
  // Stores `verdict` for `profileId`, replacing any other profile's record; an active verdict
  // removes the record. Whether the store took the change.
  QCoro::Task<bool> writeAccountState(std::string profileId, AccountState verdict) const;
  // Removes the record; whether the store took the change.
  QCoro::Task<bool> clearAccountState() const;

 private:
  std::shared_ptr<foundation::SharedPreferences> preferences_;
};

// The store over the opened preference store (which must have loaded).
extern foundation::Provider<std::shared_ptr<AccountStateStore>> accountStateStoreProvider;

}  // namespace vesk::account
