#pragma once

#include "account/reminders/notification_monitor.h"
#include "providers/providers.h"

namespace vesk::account {

// Not built yet: the account's background services. These placeholders, kept alive by the root
// view while a profile exists, hold nothing and do nothing; their own issues build them.
class ExpiryWatchdog : public foundation::Notifier<int> {
 public:
  int build() override { return 0; }
  // Not built yet: will run the expiry check at once against the current time; does nothing now.
  void recheckExpiry() {}
};
class AccountRedirect : public foundation::Notifier<int> {
 public:
  int build() override { return 0; }
};

extern foundation::NotifierProvider<ExpiryWatchdog> expiryWatchdogProvider;
extern foundation::NotifierProvider<AccountRedirect> accountRedirectProvider;

}  // namespace vesk::account
