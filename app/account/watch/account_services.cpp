#include "account/watch/account_services.h"
#include "providers/providers.h"

namespace vesk::account {

foundation::NotifierProvider<NotificationMonitor> notificationMonitorProvider(
    "notificationMonitorProvider");

}  // namespace vesk::account
