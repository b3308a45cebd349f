#pragma once

#include "providers/providers.h"

namespace vesk::account {

// The account's background services, alive while a profile exists.
class NotificationMonitor : public foundation::Notifier<int> {
 public:
  int build() override { return 0; }
};
class ExpiryWatchdog : public foundation::Notifier<int> {
 public:
  int build() override { return 0; }
  // Runs the expiry check at once against the current time.
  void recheckExpiry() {}
};
class AccountRedirect : public foundation::Notifier<int> {
 public:
  int build() override { return 0; }
};

extern foundation::NotifierProvider<NotificationMonitor> notificationMonitorProvider;
extern foundation::NotifierProvider<ExpiryWatchdog> expiryWatchdogProvider;
extern foundation::NotifierProvider<AccountRedirect> accountRedirectProvider;

}  // namespace vesk::account
