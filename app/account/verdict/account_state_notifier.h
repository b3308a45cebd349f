#pragma once

#include <optional>

#include "account/verdict/account_state.h"
#include "profiles/model/profile_entity.h"
#include "providers/providers.h"

namespace vesk::account {

// Holds the account verdict of the active profile: read from the stored record when built and
// again when another profile becomes active. The connection guard, the renewal redirect and the
// watchdog, the screens and the profile refresh read it; the refresh replaces it (setState) when
// the subscription servers answer with a verdict, and stores it through the AccountStateStore.
class AccountStateNotifier : public foundation::Notifier<AccountState> {
 public:
  AccountState build() override;

  // AccountActive without a profile; else the verdict stored for its id.
  AccountState accountStateForProfile(const std::optional<profiles::ProfileEntity>& profile);
};

extern foundation::NotifierProvider<AccountStateNotifier> accountStateNotifierProvider;

}  // namespace vesk::account
