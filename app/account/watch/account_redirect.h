#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "account/verdict/account_state.h"
#include "async/unit.h"
#include "providers/providers.h"

namespace vesk::account {

// Opens the renewal screen when the account verdict turns from active (or from nothing known, at
// start) to expired or unavailable, unless the user is on a screen that must not be interrupted.
// Holds nothing for others to read.
class AccountRedirect : public foundation::Notifier<foundation::Unit> {
 public:
  // While the router still holds its boot configuration: tries again this often, this many times.
  static constexpr std::chrono::milliseconds kBootRetryInterval{250};
  static constexpr int kBootRetryLimit = 40;

  foundation::Unit build() override;

  void redirectToRenewal(const std::optional<AccountState>& previous, const AccountState& next,
                         int attempt = 0);
};

// Whether a change of the verdict to `next` opens the renewal screen over `path`: only a blocking
// verdict after an active (or unknown) one, and not over the renewal, account, disclosure and
// deletion screens (a plain prefix test).
bool needsRenewalScreen(std::string_view path, const AccountState& next,
                        const std::optional<AccountState>& previous);

extern foundation::NotifierProvider<AccountRedirect> accountRedirectProvider;

}  // namespace vesk::account
