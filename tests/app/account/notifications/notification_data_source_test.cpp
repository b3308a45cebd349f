/*
 * Runs the notification rows against a real query path: writes are awaited on the data source, and
 * the live queries then deliver new values. Deliveries collects the values of a stream, while
 * latest() polls a provider until it has settled. The tests fix the newest-first order, the
 * separate meaning of seen and dismissed, the defaults of an insert, the stored form of a kind and
 * the refusal of a repeated id.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/notifications/notification_data_source.h"
#include "event_loop.h"
#include "profiles_test_support.h"
#include "providers/providers.h"
#include "records/record.h"

namespace vesk::account {
namespace {

using foundation::AppNotificationsCompanion;
using profiles::test::Deliveries;
using testing::await;

// Whole hours of one fixed local day, so the hour alone decides the order of the rows in a test.
QDateTime at(int hour) { return QDateTime(QDate(2025, 3, 7), QTime(hour, 0)); }

AppNotificationsCompanion row(std::string id, NotificationKind kind, QDateTime created,
                              std::optional<std::int64_t> threshold = std::nullopt) {
  // Seen and dismissed are left unset; a test that cares about them sets them on the returned
  // companion.
  return AppNotificationsCompanion{
      .id = std::move(id), .kind = kind, .thresholdValue = threshold, .createdAt = created};
}

std::vector<std::string> idsOf(const std::vector<AppNotification>& notifications) {
  std::vector<std::string> ids;
  ids.reserve(notifications.size());
  for (const auto& notification : notifications) ids.push_back(notification.id);
  return ids;
}

// GoogleTest builds a new fixture for each test, so rows and subscriptions do not carry over. The
// subscriptions are declared after the world and are therefore released before the container they
// came from.
class NotificationDataSourceTest : public ::testing::Test {
 protected:
  NotificationDataSource& rows() { return *world.container().read(notificationDataSourceProvider); }

  // The latest value of each live query, followed through the providers the screens watch.
  template <class T>
  T latest(const foundation::StreamProvider<T>& provider) {
    // Listened to for the rest of the test, as a screen would.
    watched_.push_back(world.container().listen(
        provider, [](const foundation::AsyncValue<T>*, const foundation::AsyncValue<T>&) {}));
    // A provider that is reloading may still hold its old value, so loading counts as not ready.
    // On a timeout the expectation fails and an empty T is returned, so an empty list or a zero
    // seen by the caller may also stand for a timeout that has already been reported.
    std::optional<T> value;
    EXPECT_TRUE(testing::spinUntil([&] {
      const auto current = world.container().read(provider);
      if (current.isLoading() || !current.hasValue()) return false;
      value = current.valueOrNone();
      return true;
    }));
    return value.value_or(T{});
  }

  profiles::test::ProfileWorld world;
  std::vector<foundation::ProviderSubscription> watched_;
};

TEST_F(NotificationDataSourceTest, AnEmptyTableHasEmptyListsAndNoUnread) {
  Deliveries<std::vector<AppNotification>> all;
  Deliveries<std::vector<AppNotification>> active;
  Deliveries<std::int64_t> unread;
  all.listen(rows().watchNotifications());
  active.listen(rows().watchActiveNotifications());
  unread.listen(rows().watchUnreadCount());
  // A live query delivers its first value without any write, even when there are no rows to
  // report.
  ASSERT_TRUE(all.waitFor(1) && active.waitFor(1) && unread.waitFor(1));
  EXPECT_TRUE(all.values.back().empty());
  EXPECT_TRUE(active.values.back().empty());
  EXPECT_EQ(unread.values.back(), 0);
}

TEST_F(NotificationDataSourceTest, NewestFirstAndDismissingHidesOnlyFromTheActiveList) {
  // Written out of order: the list follows the creation time, not the order of writing.
  await(rows().insertNotification(row("ten", NotificationKind::expiryReminder, at(10), 3)));
  await(rows().insertNotification(row("twelve", NotificationKind::expiryReminder, at(12), 1)));
  await(rows().insertNotification(row("eleven", NotificationKind::expiryReminder, at(11), 2)));

  // Listening starts after the three inserts, so the first delivery already holds all of them and
  // the dismissal below accounts for the second.
  Deliveries<std::vector<AppNotification>> all;
  Deliveries<std::vector<AppNotification>> active;
  all.listen(rows().watchNotifications());
  active.listen(rows().watchActiveNotifications());
  ASSERT_TRUE(all.waitFor(1) && active.waitFor(1));
  EXPECT_EQ(idsOf(all.values.back()), (std::vector<std::string>{"twelve", "eleven", "ten"}));

  await(rows().markNotification("twelve"));
  ASSERT_TRUE(active.waitFor(2));
  EXPECT_EQ(idsOf(active.values.back()), (std::vector<std::string>{"eleven", "ten"}));
  ASSERT_TRUE(all.waitFor(2));
  EXPECT_EQ(idsOf(all.values.back()), (std::vector<std::string>{"twelve", "eleven", "ten"}));
  // The dismissed row keeps its place at the front of the full list and stays unseen: dismissing
  // is not the same as reading.
  EXPECT_TRUE(all.values.back().front().dismissed);
  EXPECT_FALSE(all.values.back().front().seen);
}

TEST_F(NotificationDataSourceTest, MarkingAllSeenClearsTheUnreadCountAndKeepsDismissals) {
  await(rows().insertNotification(row("a", NotificationKind::expiryReminder, at(10), 3)));
  await(rows().insertNotification(row("b", NotificationKind::renewalReminder, at(11), 1)));
  // Row "a" is dismissed but not seen, so it still counts as unread and the count stays at 2.
  await(rows().markNotification("a"));
  EXPECT_EQ(latest(unreadNotificationsCountProvider), 2);

  await(rows().markAllNotificationsSeen());
  // The provider may still show the old count of 2 just after the write, so it is polled until it
  // reaches 0. Each try adds a subscription to watched_, which is held until the test ends.
  EXPECT_TRUE(testing::spinUntil([&] { return latest(unreadNotificationsCountProvider) == 0; }));
  const auto all = latest(notificationsListProvider);
  ASSERT_EQ(all.size(), 2u);
  // Newest first puts "b" from 11 o'clock at index 0 and "a" from 10 o'clock at index 1, so the
  // dismissal is expected on the second entry.
  EXPECT_TRUE(all[0].seen && all[1].seen);
  EXPECT_FALSE(all[0].dismissed);
  EXPECT_TRUE(all[1].dismissed);
}

TEST_F(NotificationDataSourceTest, AnInsertTakesTheDefaultsOfSeenAndDismissed) {
  auto companion = row("x", NotificationKind::expiryReminder, at(9), 7);
  // Both flags are set on purpose: the insert must ignore them, so a notification starts out
  // unread and visible whatever its caller passes.
  companion.seen = true;
  companion.dismissed = true;
  await(rows().insertNotification(companion));
  const auto all = latest(notificationsListProvider);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_FALSE(all[0].seen);
  EXPECT_FALSE(all[0].dismissed);
  EXPECT_EQ(all[0].thresholdValue, 7);
  EXPECT_EQ(all[0].createdAt, at(9));
}

TEST_F(NotificationDataSourceTest, AKindIsWrittenAndReadBackByName) {
  const std::vector<NotificationKind> kinds{
      NotificationKind::expiryReminder, NotificationKind::renewalReminder,
      NotificationKind::subscriptionExpired, NotificationKind::accountUnavailable};
  // The hours run down from 10 to 7, so the newest-first list comes back in the order of kinds and
  // can be compared index by index.
  for (std::size_t i = 0; i < kinds.size(); ++i)
    await(rows().insertNotification(
        row("k" + std::to_string(i), kinds[i], at(static_cast<int>(10 - i)))));
  const auto all = latest(notificationsListProvider);
  ASSERT_EQ(all.size(), kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(all[i].kind, kinds[i]);
  // Plain SQL goes round the mapping of the data source and shows the text in the column. Rows
  // already stored depend on this spelling, so renaming a kind affects how they are read.
  const auto stored =
      await(world.db().customSelect("SELECT kind FROM app_notifications WHERE id = ?",
                                    {foundation::SqlValue(std::string("k1"))}));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].readText("kind"), "renewalReminder");
}

TEST_F(NotificationDataSourceTest, KindsAreCountedAndDeletedOneKindAtATime) {
  await(rows().insertNotification(row("e", NotificationKind::subscriptionExpired, at(10))));
  await(rows().insertNotification(row("r", NotificationKind::expiryReminder, at(11), 2)));
  await(rows().markNotification("e"));
  // A dismissed row still counts, so no second blocking notice is written while one exists.
  EXPECT_TRUE(await(rows().hasNotificationOfKind(NotificationKind::subscriptionExpired)));
  EXPECT_FALSE(await(rows().hasNotificationOfKind(NotificationKind::accountUnavailable)));

  await(rows().deleteNotificationsOfKind(NotificationKind::subscriptionExpired));
  EXPECT_FALSE(await(rows().hasNotificationOfKind(NotificationKind::subscriptionExpired)));
  // This is the first time the test listens to the list, after the delete, so there is no older
  // value to wait out. The check after the next delete has one and therefore polls.
  EXPECT_EQ(idsOf(latest(notificationsListProvider)), std::vector<std::string>{"r"});

  await(rows().deleteAllNotifications());
  EXPECT_TRUE(testing::spinUntil([&] { return latest(notificationsListProvider).empty(); }));
}

TEST_F(NotificationDataSourceTest, DismissingAnUnknownIdChangesNothing) {
  await(rows().insertNotification(row("a", NotificationKind::renewalReminder, at(10), 1)));
  // An id that matches no row is not an error: the await returns normally and row "a" stays in the
  // active list.
  await(rows().markNotification("no-such-id"));
  EXPECT_EQ(latest(activeNotificationsProvider).size(), 1u);
}

TEST_F(NotificationDataSourceTest, ADuplicateIdFailsItsCallerAndKeepsTheFirstRow) {
  await(rows().insertNotification(row("same", NotificationKind::renewalReminder, at(10), 1)));
  // The failure reaches the caller through the awaited task. The second row has another kind, so
  // reading the kind back shows that the first row was not replaced.
  EXPECT_ANY_THROW(
      await(rows().insertNotification(row("same", NotificationKind::expiryReminder, at(11), 4))));
  const auto all = latest(notificationsListProvider);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].kind, NotificationKind::renewalReminder);
}

TEST_F(NotificationDataSourceTest, ALiveQuerySeesWritesMadeByAnyoneElse) {
  Deliveries<std::int64_t> unread;
  unread.listen(rows().watchUnreadCount());
  ASSERT_TRUE(unread.waitFor(1));
  // A second source over the same database object. The live query of the first one still delivers,
  // so updates follow the database and not the object that made the write.
  NotificationDataSource other(world.container().read(foundation::dbProvider));
  await(other.insertNotification(row("o", NotificationKind::expiryReminder, at(10), 5)));
  ASSERT_TRUE(unread.waitFor(2));
  EXPECT_EQ(unread.values.back(), 1);
}

TEST(AppNotificationTest, PrintsItsFieldsInOrder) {
  const AppNotification notification{
      .id = "n1",
      .kind = NotificationKind::renewalReminder,
      .thresholdValue = 1,
      .createdAt = QDateTime(QDate(2025, 3, 7), QTime(9, 30), Qt::UTC),
      .seen = true,
      .dismissed = false};
  // The kind is printed with its type name in front and the time in UTC with three digits of
  // milliseconds, even when they are zero.
  EXPECT_EQ(foundation::textOf(notification),
            "AppNotification(id: n1, kind: NotificationKind.renewalReminder, thresholdValue: 1, "
            "createdAt: 2025-03-07T09:30:00.000Z, seen: true, dismissed: false)");
}

TEST(NotificationIdTest, IsARandomVersion4Uuid) {
  const auto first = newNotificationId();
  const auto second = newNotificationId();
  EXPECT_NE(first, second);
  // A UUID text has 32 hex digits and 4 dashes. Index 14 holds the version digit, and index 19 the
  // variant, whose top two bits are 10, which leaves 8, 9, a or b.
  ASSERT_EQ(first.size(), 36u);
  EXPECT_EQ(first[14], '4');
  EXPECT_NE(std::string("89ab").find(first[19]), std::string::npos);
}

}  // namespace
}  // namespace vesk::account
