/*
 * Decides whether a reminder is due, without reading or writing anything itself. planReminders
 * takes the dedup state by value and returns it, updated, with the reminder; the remaining days
 * and the store-renewal test pick the case. The key functions turn times into the texts the state
 * is compared with. The caller has to store the returned state, or the same reminder is planned
 * again.
 */
#include "account/reminders/reminder_plan.h"

#include <cstdio>

#include <QTimeZone>

namespace vesk::account {
namespace {

constexpr std::int64_t kMillisPerDay = 86'400'000;
constexpr std::int64_t kFarFutureDays = 365;
constexpr std::int64_t kReminderDays = 7;

// Qt can express UTC in both ways; they must give the same anchor, or one expiry would look like
// two.
bool isUtc(const QDateTime& time) {
  return time.timeSpec() == Qt::UTC ||
         (time.timeSpec() == Qt::TimeZone && time.timeZone() == QTimeZone::utc());
}

}  // namespace

bool isStoreAutoRenew(std::optional<bool> autoRenew,
                      const std::optional<std::string>& paymentProvider) {
  if (!paymentProvider) return false;
  const bool store = *paymentProvider == "google_play" || *paymentProvider == "app_store";
  // An absent flag differs from false, so a store purchase without the flag counts as renewing.
  return store && autoRenew != false;
}

std::string reminderDayKey(const QDateTime& localTime) {
  const QDate date = localTime.toLocalTime().date();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(), date.month(), date.day());
  return text;
}

std::string expiryAnchorKey(const QDateTime& expiry) {
  const QDate date = expiry.date();
  const QTime time = expiry.time();
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", date.year(), date.month(),
                date.day(), time.hour(), time.minute(), time.second(), time.msec());
  return std::string(text) + (isUtc(expiry) ? "Z" : "");
}

std::int64_t daysLeft(const QDateTime& now, const QDateTime& expiry) {
  // Integer division truncates toward zero, as the rule wants.
  return now.msecsTo(expiry) / kMillisPerDay;
}

ReminderPlan planReminders(std::optional<bool> autoRenew, const QDateTime& now,
                           const std::optional<std::string>& paymentProvider,
                           NotificationDedupState state, const profiles::SubscriptionInfo& info) {
  // An expiry that is no time at all gives no reminder rather than one for "0 days".
  if (!info.expire.isValid()) return {std::move(state), {}};
  const std::int64_t days = daysLeft(now, info.expire);
  if (days > kFarFutureDays) return {std::move(state), {}};
  const std::string anchor = expiryAnchorKey(info.expire);

  if (isStoreAutoRenew(autoRenew, paymentProvider)) {
    // One day left means from 24 to just under 48 hours: 36 hours truncate to 1, 20 hours to 0.
    if (days != 1 || state.renewalFiredAnchor == anchor) return {std::move(state), {}};
    state.renewalFiredAnchor = anchor;
    return {std::move(state), {{NotificationKind::renewalReminder, 1}}};
  }

  // A changed expiry clears the last fired day, so a reminder can be written again on the same
  // day.
  if (state.expiryAnchorKey != anchor) {
    state.expiryAnchorKey = anchor;
    state.expiryLastFiredDay.reset();
  }
  // 7 days and 23 hours count as 7 and pass; 36 hours past expiry gives -1 and stops here.
  if (days < 0 || days > kReminderDays) return {std::move(state), {}};
  const std::string today = reminderDayKey(now);
  if (state.expiryLastFiredDay == today) return {std::move(state), {}};
  state.expiryLastFiredDay = today;
  return {std::move(state), {{NotificationKind::expiryReminder, days}}};
}

}  // namespace vesk::account
