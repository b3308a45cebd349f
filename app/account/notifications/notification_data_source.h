#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "account/notifications/app_notification.h"
#include "async/stream.h"
#include "database/app_database.h"
#include "providers/providers_fwd.h"

namespace vesk::account {

// The only access path to app_notifications. Each operation completes when its statement has run
// on the database worker; database errors (a duplicate id, a closed database) reach the caller.
// A watched list or count emits at once and again after every change to the table.
class NotificationDataSource {
 public:
  explicit NotificationDataSource(std::shared_ptr<foundation::AppDatabase> db)
      : db_(std::move(db)) {}

  // Inserts one row; `seen` and `dismissed` take their defaults (false).
  QCoro::Task<void> insertNotification(foundation::AppNotificationsCompanion companion);

  // Every row, newest first.
  foundation::Stream<std::vector<AppNotification>> watchNotifications();
  // The rows not dismissed, newest first.
  foundation::Stream<std::vector<AppNotification>> watchActiveNotifications();
  // The rows not seen yet.
  foundation::Stream<std::int64_t> watchUnreadCount();

  QCoro::Task<void> markAllNotificationsSeen();
  // Dismisses the row `id` (from the home card); no row changes when there is none.
  QCoro::Task<void> markNotification(std::string id);
  QCoro::Task<void> deleteAllNotifications();
  QCoro::Task<void> deleteNotificationsOfKind(NotificationKind kind);
  // Whether a row of `kind` exists, dismissed or not.
  QCoro::Task<bool> hasNotificationOfKind(NotificationKind kind);

 private:
  foundation::Stream<std::vector<AppNotification>> watchNewestFirst(
      std::optional<foundation::Expr> where);

  std::shared_ptr<foundation::AppDatabase> db_;
};

// A new random (version 4) UUID in its 36-character text form.
std::string newNotificationId();

extern foundation::Provider<std::shared_ptr<NotificationDataSource>> notificationDataSourceProvider;
// The live queries the notification screen, the bell and the home card watch.
extern foundation::StreamProvider<std::vector<AppNotification>> notificationsListProvider;
extern foundation::StreamProvider<std::vector<AppNotification>> activeNotificationsProvider;
extern foundation::StreamProvider<std::int64_t> unreadNotificationsCountProvider;

}  // namespace vesk::account
