#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDateTime>

#include "account/notifications/app_notification.h"
#include "account/reminders/notification_dedup_state.h"
#include "profiles/model/profile_entity.h"

namespace vesk::account {

// One reminder to write: its kind and threshold.
using PlannedReminder = std::pair<NotificationKind, std::int64_t>;

struct ReminderPlan {
  NotificationDedupState state;
  // At most one reminder.
  std::vector<PlannedReminder> reminders;
  bool operator==(const ReminderPlan&) const = default;
};

// A subscription bought in an app store that renews by itself: the provider is exactly
// "google_play" or "app_store" and the auto-renew flag is not false.
bool isStoreAutoRenew(std::optional<bool> autoRenew,
                      const std::optional<std::string>& paymentProvider);

// The local calendar day of `localTime`: "2025-03-07".
std::string reminderDayKey(const QDateTime& localTime);

// The anchor of an expiry time: ISO 8601 with milliseconds, "Z" when it is in UTC
// ("2025-03-10T12:00:00.000Z").
std::string expiryAnchorKey(const QDateTime& expiry);

// Whole days from `now` to `expiry`, truncated toward zero (2 hours past gives 0).
std::int64_t daysLeft(const QDateTime& now, const QDateTime& expiry);

// The reminder rules: once per local day in the last week before expiry, or for a store
// subscription that renews by itself once on the day before it renews.
ReminderPlan planReminders(std::optional<bool> autoRenew, const QDateTime& now,
                           const std::optional<std::string>& paymentProvider,
                           NotificationDedupState state, const profiles::SubscriptionInfo& info);

}  // namespace vesk::account
