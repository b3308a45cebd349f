/*
 * Maps notifications to what is drawn for them: texts, icon and severity by kind, a palette role
 * by severity, and a short label for the unread count. These are pure functions without shared
 * state, which the notification models call whenever their data or texts change.
 */
#include "ui/notifications/notice_content.h"

namespace vesk::ui {

using account::NotificationKind;

NoticeContent subscriptionNoticeContent(const account::AppNotification& notification,
                                        const i18n::AppTexts& texts) {
  const auto& n = texts.notifications();
  switch (notification.kind) {
    case NotificationKind::expiryReminder:
      return {.title = n.expiry().title(),
              .body = n.expiry().body({.days = notification.thresholdValue.value_or(0)}),
              .icon = "clock",
              .severity = NotificationSeverity::warning};
    case NotificationKind::renewalReminder:
      return {.title = n.renewal().title(),
              .body = n.renewal().body(),
              .icon = "refresh",
              .severity = NotificationSeverity::info};
    case NotificationKind::subscriptionExpired:
      // An action label is set for this kind and for accountUnavailable. leadsToRenewal() in the
      // notification models names the same two kinds, so the two places have to change together.
      return {.title = n.expired().title(),
              .body = n.expired().body(),
              .icon = "error",
              .severity = NotificationSeverity::danger,
              .actionLabel = n.expired().action()};
    case NotificationKind::accountUnavailable:
      // The same warning glyph as the local routing banner.
      return {.title = n.unavailable().title(),
              .body = n.unavailable().body(),
              .icon = "warning",
              .severity = NotificationSeverity::danger,
              .actionLabel = n.unavailable().action()};
  }
  // Reached for a kind without a case above: the content is blank, with info severity and no
  // action.
  return {};
}

QString severityColorRole(NotificationSeverity severity) {
  switch (severity) {
    case NotificationSeverity::info:
      return QStringLiteral("accentForeground");
    case NotificationSeverity::warning:
      return QStringLiteral("warning");
    case NotificationSeverity::danger:
      return QStringLiteral("danger");
  }
  return QStringLiteral("accentForeground");
}

QString badgeLabel(std::int64_t count) {
  // Negative counts give no label either. 99 is still shown as a number, while 100 becomes "99+".
  if (count <= 0) return {};
  if (count < 100) return QString::number(count);
  return QStringLiteral("99+");
}

}  // namespace vesk::ui
