/*
 * Reads and writes notification rows through one shared database handle and offers the reads as
 * streams. Both lists go through one query that fixes the order and takes just an optional filter,
 * and each batch of rows is converted to AppNotification values on its way out. The writes touch
 * the same table, so the watched queries pick up their effect without being told. The providers at
 * the end build the data source on the database provider and take their streams from it.
 */
#include "account/notifications/notification_data_source.h"

#include <QUuid>

#include "providers/providers.h"

namespace vesk::account {
namespace {

using foundation::Expr;
using foundation::OrderingMode;
using foundation::OrderingTerm;
using foundation::SelectQuery;

std::vector<AppNotification> notificationsOf(
    const std::vector<foundation::AppNotificationEntry>& rows) {
  std::vector<AppNotification> notifications;
  notifications.reserve(rows.size());
  for (const auto& row : rows) notifications.push_back(appNotificationOf(row));
  return notifications;
}

}  // namespace

std::string newNotificationId() {
  // Without the flag Qt puts braces around the text, which makes it 38 characters long.
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

QCoro::Task<void> NotificationDataSource::insertNotification(
    foundation::AppNotificationsCompanion companion) {
  // Both flags are cleared whatever the caller set, so the column defaults apply and a new row
  // starts unseen and not dismissed.
  companion.seen = foundation::Value<bool>::absent();
  companion.dismissed = foundation::Value<bool>::absent();
  co_await db_->insert(db_->appNotifications, std::move(companion));
}

foundation::Stream<std::vector<AppNotification>> NotificationDataSource::watchNewestFirst(
    std::optional<Expr> where) {
  const auto& table = db_->appNotifications;
  // Date-times order by instant, not as texts; rows written in the same millisecond by the
  // order they were written in.
  const Expr created{"julianday(" + Expr(table.createdAt).sql + ")", {}};
  // SQLite normally numbers a new row above the largest rowid in the table, so of two rows with
  // equal times the later insert comes first.
  const Expr written{foundation::quoteIdentifier(table.kTableName) + ".rowid", {}};
  return db_
      ->watch(table, SelectQuery{.where = std::move(where),
                                 .orderBy = {OrderingTerm{created, OrderingMode::desc},
                                             OrderingTerm{written, OrderingMode::desc}}})
      .map(notificationsOf);
}

foundation::Stream<std::vector<AppNotification>> NotificationDataSource::watchNotifications() {
  return watchNewestFirst(std::nullopt);
}

foundation::Stream<std::vector<AppNotification>>
NotificationDataSource::watchActiveNotifications() {
  // Only dismissal takes a row out of this list; one that has been seen stays.
  return watchNewestFirst(db_->appNotifications.dismissed.equals(false));
}

foundation::Stream<std::int64_t> NotificationDataSource::watchUnreadCount() {
  // Dismissed rows count here too until they are marked seen, since dismissing leaves `seen` as it
  // was.
  return db_->watchCount(db_->appNotifications, db_->appNotifications.seen.equals(false));
}

QCoro::Task<void> NotificationDataSource::markAllNotificationsSeen() {
  // No filter is passed, so dismissed rows are marked as well.
  co_await db_->update(db_->appNotifications, foundation::AppNotificationsCompanion{.seen = true});
}

// The id is taken by value: it lives in the coroutine frame, so the caller's string may go away
// while the update is awaited.
QCoro::Task<void> NotificationDataSource::markNotification(std::string id) {
  const auto& table = db_->appNotifications;
  co_await db_->update(table, foundation::AppNotificationsCompanion{.dismissed = true},
                       table.id.equals(id));
}

QCoro::Task<void> NotificationDataSource::deleteAllNotifications() {
  co_await db_->deleteWhere(db_->appNotifications);
}

QCoro::Task<void> NotificationDataSource::deleteNotificationsOfKind(NotificationKind kind) {
  const auto& table = db_->appNotifications;
  co_await db_->deleteWhere(table, table.kind.equals(kind));
}

QCoro::Task<bool> NotificationDataSource::hasNotificationOfKind(NotificationKind kind) {
  const auto& table = db_->appNotifications;
  const auto count = co_await db_->count(table, table.kind.equals(kind));
  co_return count > 0;
}

foundation::Provider<std::shared_ptr<NotificationDataSource>> notificationDataSourceProvider(
    "notificationDataSourceProvider", [](foundation::Ref& ref) {
      return std::make_shared<NotificationDataSource>(ref.watch(foundation::dbProvider));
    });

foundation::StreamProvider<std::vector<AppNotification>> notificationsListProvider(
    "notificationsListProvider",
    [](foundation::Ref& ref) {
      return ref.watch(notificationDataSourceProvider)->watchNotifications();
    },
    foundation::Lifetime::autoDispose);

foundation::StreamProvider<std::vector<AppNotification>> activeNotificationsProvider(
    "activeNotificationsProvider",
    [](foundation::Ref& ref) {
      return ref.watch(notificationDataSourceProvider)->watchActiveNotifications();
    },
    foundation::Lifetime::autoDispose);

foundation::StreamProvider<std::int64_t> unreadNotificationsCountProvider(
    "unreadNotificationsCountProvider",
    [](foundation::Ref& ref) {
      return ref.watch(notificationDataSourceProvider)->watchUnreadCount();
    },
    foundation::Lifetime::autoDispose);

}  // namespace vesk::account
