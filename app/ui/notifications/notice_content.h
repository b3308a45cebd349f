#pragma once

#include <cstdint>
#include <optional>

#include <QDateTime>
#include <QString>

#include "account/notifications/app_notification.h"
#include "i18n/app_locale.h"
#include "i18n/app_texts.h"
#include "records/enum_names.h"

namespace vesk::ui {

VESK_ENUM(NotificationSeverity, info, warning, danger)

// What a notification tile or the home card shows for a notification.
struct NoticeContent {
  QString title;
  QString body;
  QString icon;  // a glyph name of the app's icons
  NotificationSeverity severity = NotificationSeverity::info;
  // The label of the action that opens the renewal screen; none for kinds without one.
  std::optional<QString> actionLabel;
  bool operator==(const NoticeContent&) const = default;
};

// The content of a notification by its kind; an expiry reminder without a threshold counts 0
// days.
NoticeContent subscriptionNoticeContent(const account::AppNotification& notification,
                                        const i18n::AppTexts& texts);

// The palette role that colours a severity's icon ("accentForeground", "warning", "danger").
QString severityColorRole(NotificationSeverity severity);

// The unread badge's label: none for 0, the count below 100, else "99+".
QString badgeLabel(std::int64_t count);

}  // namespace vesk::ui
