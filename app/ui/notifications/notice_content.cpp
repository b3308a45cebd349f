#include "ui/notifications/notice_content.h"

#include <QLocale>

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
  if (count <= 0) return {};
  if (count < 100) return QString::number(count);
  return QStringLiteral("99+");
}

QString formatPlanDate(const QDateTime& time, i18n::AppLocale locale) {
  using i18n::AppLocale;
  const QLocale qt(i18n::localeTag(locale));
  const QDate date = time.toLocalTime().date();
  // The medium date form (abbreviated month, day, year) of each locale's own conventions.
  switch (locale) {
    case AppLocale::en:
      return qt.toString(date, QStringLiteral("MMM d, yyyy"));
    case AppLocale::zhCn:
    case AppLocale::zhTw:
      return qt.toString(date, QStringLiteral("yyyy年M月d日"));
    case AppLocale::ptBr:
      return qt.toString(date, QStringLiteral("d 'de' MMM 'de' yyyy"));
    default:
      return qt.toString(date, QStringLiteral("d MMM yyyy"));
  }
}

}  // namespace vesk::ui
