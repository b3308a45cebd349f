#pragma once

#include "account/watch/account_redirect.h"
#include "account/watch/expiry_watchdog.h"
#include "providers/providers.h"

namespace vesk::account {

// Not built yet: the account's notification monitor. This placeholder, kept alive by the root
// view while a profile exists, holds nothing and does nothing; its own issue builds it.
class NotificationMonitor : public foundation::Notifier<int> {
 public:
  int build() override { return 0; }
};

extern foundation::NotifierProvider<NotificationMonitor> notificationMonitorProvider;

}  // namespace vesk::account
