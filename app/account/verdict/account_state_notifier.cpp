#include "account/verdict/account_state_notifier.h"

#include "account/verdict/account_state_store.h"
#include "profiles/data/profile_providers.h"
#include "providers/providers.h"

namespace vesk::account {

using ActiveProfile = foundation::AsyncValue<std::optional<profiles::ProfileEntity>>;

AccountState AccountStateNotifier::build() {
  // Only changes count: the profile present now gives the first state below.
  ref().listen(profiles::activeProfileProvider,
               [this](const ActiveProfile*, const ActiveProfile& next) {
                 if (next.isLoading() || next.hasError() || !next.hasValue()) return;
                 auto verdict = accountStateForProfile(*next.valueOrNone());
                 // A refreshed copy of the same profile keeps the verdict without a notification.
                 if (verdict != state()) setState(std::move(verdict));
               });
  const auto current = ref().read(profiles::activeProfileProvider);
  return accountStateForProfile(current.valueOr(std::nullopt));
}

AccountState AccountStateNotifier::accountStateForProfile(
    const std::optional<profiles::ProfileEntity>& profile) {
  if (!profile) return AccountActive{};
  return ref().read(accountStateStoreProvider)->readAccountState(profiles::profileId(*profile));
}

foundation::NotifierProvider<AccountStateNotifier> accountStateNotifierProvider(
    "accountStateNotifierProvider");

}  // namespace vesk::account
