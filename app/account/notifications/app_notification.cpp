/*
 * Turns a stored notification row into the record the account code works with, copying the six
 * fields one for one without checking them.
 */
#include "account/notifications/app_notification.h"

namespace vesk::account {

AppNotification appNotificationOf(const foundation::AppNotificationEntry& row) {
  return AppNotification{.id = row.id,
                         .kind = row.kind,
                         .thresholdValue = row.thresholdValue,
                         .createdAt = row.createdAt,
                         .seen = row.seen,
                         .dismissed = row.dismissed};
}

}  // namespace vesk::account
