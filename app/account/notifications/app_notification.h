#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <QDateTime>

#include "database/app_notifications_table.h"
#include "records/record.h"

namespace vesk::account {

using foundation::NotificationKind;

// One in-app notification: an account or subscription event in the app's own inbox.
struct AppNotification {
  std::string id;
  NotificationKind kind = NotificationKind::expiryReminder;
  // Whole days left for an expiry reminder, 1 for a renewal reminder, none otherwise.
  std::optional<std::int64_t> thresholdValue;
  QDateTime createdAt;
  bool seen = false;
  bool dismissed = false;

  bool operator==(const AppNotification&) const = default;
  static constexpr std::string_view kRecordName = "AppNotification";
  static constexpr auto kFields =
      std::tuple{foundation::field("id", &AppNotification::id),
                 foundation::field("kind", &AppNotification::kind),
                 foundation::field("thresholdValue", &AppNotification::thresholdValue),
                 foundation::field("createdAt", &AppNotification::createdAt),
                 foundation::field("seen", &AppNotification::seen),
                 foundation::field("dismissed", &AppNotification::dismissed)};
};

AppNotification appNotificationOf(const foundation::AppNotificationEntry& row);

}  // namespace vesk::account
