/*
 * Checks the bell badge, the notification list and the home card against rows written straight
 * into the notification data source. A test inserts rows, loads one QML type into the harness
 * window and polls until the expected texts appear, since the views follow the data with a delay.
 * The views reach their view-models through ProviderScope, which has to point at the fixture's
 * container before a load and be cleared before that container goes. Items are looked up by object
 * name.
 */
#include <gtest/gtest.h>

#include <QQmlProperty>

#include "account/notifications/notification_data_source.h"
#include "event_loop.h"
#include "i18n/translations.h"
#include "profiles_test_support.h"
#include "qml_harness.h"
#include "ui/theme/theme.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {
namespace {

using account::NotificationKind;
using testing::await;

// The date is fixed, so the hour alone decides which row is newer.
QDateTime at(int hour) { return QDateTime(QDate(2025, 3, 7), QTime(hour, 0)); }

// The notification views in a real window over the real database and preference store; their
// view-models read from this test's container.
class NotificationsViewTest : public ::testing::Test {
 public:
  NotificationsViewTest() {
    // The tests compare translated texts, so the translations have to be loaded before a view is
    // built.
    EXPECT_TRUE(testing::spinUntil(
        [&] { return world.container().read(i18n::translationsProvider).hasValue(); }));
    ProviderScope::set(&world.container());
  }
  ~NotificationsViewTest() override {
    // The QML goes first because its view-models read from the container; the scope is cleared
    // while `world`, destroyed after this body, still exists.
    harness.reset();
    ProviderScope::set(nullptr);
  }

 protected:
  account::NotificationDataSource& rows() {
    return *world.container().read(account::notificationDataSourceProvider);
  }
  void add(std::string id, NotificationKind kind, int hour,
           std::optional<std::int64_t> threshold = std::nullopt) {
    await(rows().insertNotification(
        {.id = std::move(id), .kind = kind, .thresholdValue = threshold, .createdAt = at(hour)}));
  }
  QQuickItem* load(const char* type) {
    return harness->load("import QtQuick\nimport Vesk.Ui\n" + QByteArray(type) + " {}\n");
  }
  QString text(const QString& name) {
    auto* item = harness->findVisible(name);
    return item ? item->property("text").toString() : QString("<none>");
  }
  QStringList texts(const QString& name) {
    QStringList out;
    for (auto* item : harness->findAll(name))
      if (item->isVisible()) out << item->property("text").toString();
    return out;
  }
  bool waitFor(const std::function<bool()>& done) {
    return testing::spinUntil([&] {
      // Settling inside the poll also runs deferred deletes, so items a view has released are gone
      // before `done` looks.
      harness->settle(std::chrono::milliseconds(5));
      return done();
    });
  }

  profiles::test::ProfileWorld world;
  std::unique_ptr<testing::QmlHarness> harness = std::make_unique<testing::QmlHarness>(420, 800);
};

TEST_F(NotificationsViewTest, OpeningTheListShowsTheRowsAndMarksThemSeen) {
  // Inserted out of time order: hours 10, 12, 11 must be listed as 12, 11, 10, so the titles below
  // belong to b, c, a.
  add("a", NotificationKind::expiryReminder, 10, 3);
  add("b", NotificationKind::renewalReminder, 12, 1);
  add("c", NotificationKind::subscriptionExpired, 11);
  load("NotificationBellButton");
  ASSERT_TRUE(waitFor([&] { return text("notificationBadgeLabel") == "3"; }));

  load("NotificationsScreen");
  ASSERT_TRUE(waitFor([&] { return texts("notificationTitle").size() == 3; }));
  EXPECT_EQ(
      texts("notificationTitle"),
      (QStringList{"Subscription renewing", "Subscription expired", "Subscription expiring"}));
  EXPECT_EQ(texts("notificationDate").front(), "Mar 7, 2025");
  // Only the kind that leads to renewal carries a chevron.
  QStringList chevrons;
  for (auto* tile : harness->findAll("notificationTile"))
    chevrons << (tile->findChild<QQuickItem*>("notificationChevron")->isVisible() ? "yes" : "no");
  EXPECT_EQ(chevrons, (QStringList{"no", "yes", "no"}));

  ASSERT_TRUE(testing::spinUntil([&] {
    // -1 means no value has arrived yet, which keeps a silent stream apart from a count of 0. A
    // round that reads another count fails, and the outer spin subscribes again.
    std::int64_t unread = -1;
    auto sub = rows().watchUnreadCount().listen([&](std::int64_t n) { unread = n; });
    testing::spinUntil([&] { return unread >= 0; });
    return unread == 0;
  }));
}

TEST_F(NotificationsViewTest, ClearAllEmptiesTheListAndHidesItself) {
  add("a", NotificationKind::expiryReminder, 10, 3);
  load("NotificationsScreen");
  ASSERT_TRUE(waitFor([&] { return texts("notificationTitle").size() == 1; }));
  auto* clear = harness->findVisible("clearAllButton");
  ASSERT_NE(clear, nullptr);
  EXPECT_TRUE(harness->findVisible("notificationsEmpty") == nullptr);
  harness->click(clear);
  ASSERT_TRUE(waitFor([&] { return harness->findVisible("notificationsEmpty") != nullptr; }));
  EXPECT_EQ(text("notificationsEmpty"), "You're all caught up");
  EXPECT_EQ(harness->findVisible("clearAllButton"), nullptr);
  EXPECT_TRUE(texts("notificationTitle").isEmpty());
}

TEST_F(NotificationsViewTest, TheBadgeCountsUpToNinetyNine) {
  load("NotificationBellButton");
  ASSERT_TRUE(waitFor([&] { return harness->findVisible("notificationBadge") == nullptr; }));
  // Ids n0 to n6 give seven rows; the ids differ so that each insert is a row of its own.
  for (int i = 0; i < 7; ++i) add("n" + std::to_string(i), NotificationKind::expiryReminder, 1, i);
  ASSERT_TRUE(waitFor([&] { return text("notificationBadgeLabel") == "7"; }));
  // Adds 92 more rows, n7 to n98, to reach 99, the last count shown as a plain number.
  for (int i = 7; i < 99; ++i) add("n" + std::to_string(i), NotificationKind::expiryReminder, 1, 1);
  ASSERT_TRUE(waitFor([&] { return text("notificationBadgeLabel") == "99"; }));
  // The hundredth row crosses the limit, and the label changes to "99+".
  add("last", NotificationKind::expiryReminder, 2, 1);
  ASSERT_TRUE(waitFor([&] { return text("notificationBadgeLabel") == "99+"; }));
}

TEST_F(NotificationsViewTest, TheHomeCardShowsTheNewestActiveAndTheNextAfterADismissal) {
  add("older", NotificationKind::subscriptionExpired, 10);
  add("newer", NotificationKind::expiryReminder, 11, 2);
  Theme::instance().setMode(Theme::Mode::dark, false);
  auto* card = load("HomeNotificationCard");
  ASSERT_TRUE(waitFor([&] { return text("homeNotificationTitle") == "Subscription expiring"; }));
  // The 2 comes from the threshold stored with the "newer" row.
  EXPECT_EQ(text("homeNotificationBody"),
            "Your subscription expires in 2 day(s). Renew to stay connected.");
  EXPECT_EQ(harness->findVisible("homeNotificationAction"), nullptr);
  auto* icon = harness->findVisible("homeNotificationIcon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->property("color").value<QColor>(), Theme::instance().palette()->warning());
  EXPECT_LE(card->width(), 480);

  harness->click(harness->findVisible("homeNotificationDismiss"));
  // With the 11:00 row dismissed, the 10:00 row takes its place, and its kind brings the action
  // button that the first one lacked.
  ASSERT_TRUE(waitFor([&] { return text("homeNotificationTitle") == "Subscription expired"; }));
  auto* action = harness->findVisible("homeNotificationAction");
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->property("text").toString(), "Renew");
  EXPECT_GE(action->height(), 36);

  harness->click(harness->findVisible("homeNotificationDismiss"));
  ASSERT_TRUE(waitFor([&] { return !card->isVisible(); }));
  // load() sized the card to the window, so a height of 0 shows that the card collapses itself
  // when nothing is left.
  EXPECT_EQ(card->height(), 0);

  // The list still holds both.
  load("NotificationsScreen");
  ASSERT_TRUE(waitFor([&] { return texts("notificationTitle").size() == 2; }));
}

}  // namespace
}  // namespace vesk::ui
