/*
 * Runs the notification monitor over a real database and preference store. A write to the active
 * profile's row gives a new profile value; the monitor evaluates it at the time of the test's
 * clock, inserts a notification if one is due and then saves a record of what it has reminded of.
 * A test inserts its profile, starts the monitor and then refreshes, because the value present at
 * the start is not evaluated. Evaluation is asynchronous, so expected rows are waited for, and
 * absent ones are checked after settle().
 */
#include <gtest/gtest.h>

#include <atomic>

#include "account/notifications/notification_data_source.h"
#include "account/reminders/notification_monitor.h"
#include "account/reminders/reminder_plan.h"
#include "captured_log.h"
#include "event_loop.h"
#include "preferences/preferences_providers.h"
#include "profiles/data/profile_data_source.h"
#include "profiles/data/profile_providers.h"
#include "profiles/data/stream_values.h"
#include "profiles_test_support.h"

namespace vesk::account {
namespace {

using foundation::ProfileEntriesCompanion;
using testing::await;

// Nine in the morning local time, which leaves room to move the clock by hours within the same
// local day.
const QDateTime kMorning(QDate(2025, 3, 9), QTime(9, 0));

// The real database (with a switch that makes inserts into app_notifications fail), the real
// preference store and profile rows, and a clock the test sets.
class NotificationMonitorTest : public ::testing::Test {
 protected:
  NotificationMonitorTest()
      : db_(std::make_shared<foundation::AppDatabase>(foundation::AppDatabase::Options{
            .location = {.temporaryDirectory = [] { return QDir::tempPath(); },
                         .supportDirectory = [dir = dir_.path()] { return dir; }},
            .observer = [this](const std::string& sql) {
              // Matched by the start of the statement, so profile rows can still be written while
              // notification inserts fail.
              if (failInserts_ && sql.starts_with("INSERT INTO \"app_notifications\""))
                throw std::runtime_error("disk I/O error");
            }})) {
    launch();
  }

  // A container as a launch makes it, over the same files.
  void launch() {
    // The subscriptions are let go before the container that made them. The database object is
    // kept, so rows survive a launch, while anything held in the container is lost.
    monitor_ = {};
    active_ = {};
    container_.reset();
    container_ = std::make_unique<foundation::ProviderContainer>(std::vector<foundation::Override>{
        foundation::dbProvider.overrideWithValue(db_),
        foundation::appDirectoriesProvider.overrideWithValue(
            foundation::AppDirectories{dir_.path(), QDir::tempPath(), dir_.path()}),
        reminderClockProvider.overrideWithValue([this] { return now_; })});
    // Waited for here because the tests later take the preferences with requireValue(), which
    // needs them loaded.
    await(container_->future(foundation::sharedPreferencesProvider));
  }
  // Starts the monitor once the active profile has its first value, as the root view does.
  void startMonitor() {
    using Active = foundation::AsyncValue<std::optional<profiles::ProfileEntity>>;
    active_ =
        container_->listen(profiles::activeProfileProvider, [](const Active*, const Active&) {});
    // A failed assertion leaves this helper but not the test that called it, which then goes on
    // without a monitor.
    ASSERT_TRUE(testing::spinUntil(
        [&] { return container_->read(profiles::activeProfileProvider).hasValue(); }));
    monitor_ = container_->listen(notificationMonitorProvider, [](const int*, const int&) {});
  }

  profiles::ProfileDataSource& profileRows() {
    return *container_->read(profiles::profileDataSourceProvider);
  }
  NotificationDataSource& notifications() {
    return *container_->read(notificationDataSourceProvider);
  }
  std::vector<AppNotification> rows() {
    std::vector<AppNotification> all;
    // Source and result are passed as parameters because those live in the coroutine's frame,
    // while captures would live in the lambda object. The first value of a new stream is the
    // current list, newest first, so rows()[0] is the latest reminder.
    await(
        [](NotificationDataSource& source, std::vector<AppNotification>& out) -> QCoro::Task<void> {
          auto stream = source.watchNotifications();
          out = co_await profiles::firstValueOf(stream);
        }(notifications(), all));
    return all;
  }
  NotificationDedupState dedup() {
    return container_->read(notificationDedupStoreProvider)->readDedupState();
  }

  // Adds usage and expiry to the plain companion, which gives the profile the subscription
  // information the monitor needs. The headers are a JSON text from which it takes the payment
  // provider and the auto-renew flag.
  static ProfileEntriesCompanion remote(std::string id, bool active, QDateTime expire,
                                        std::optional<std::string> headers = std::nullopt) {
    auto companion = profiles::test::remoteCompanion(std::move(id), "Plan", active);
    companion.upload = std::optional<std::int64_t>(0);
    companion.download = std::optional<std::int64_t>(0);
    companion.total = std::optional<std::int64_t>(1000);
    companion.expire = std::optional<QDateTime>(expire);
    companion.populatedHeaders = headers;
    return companion;
  }
  // A refresh of the profile: a new value of the active profile.
  void refresh(const std::string& id, ProfileEntriesCompanion change = {}) {
    // The growing offset makes the update time differ even when two refreshes fall into the same
    // millisecond, so the row really changes.
    change.lastUpdate = QDateTime::currentDateTime().addMSecs(++refreshes_);
    await(profileRows().updateProfileRow(id, change));
  }
  // Waits until every evaluation queued so far has written its record.
  void settle() { testing::spinFor(std::chrono::milliseconds(150)); }

  // Declared first, so the directory exists before the database is opened in it and is removed
  // after everything else is gone.
  QTemporaryDir dir_;
  // Atomic so that the test can switch it whichever thread the database runs its observer on.
  std::atomic<bool> failInserts_{false};
  std::shared_ptr<foundation::AppDatabase> db_;
  std::unique_ptr<foundation::ProviderContainer> container_;
  foundation::ProviderSubscription active_;
  foundation::ProviderSubscription monitor_;
  // The clock override reads this member on each call, so assigning to it moves the time for the
  // next evaluation.
  QDateTime now_ = kMorning;
  int refreshes_ = 0;
};

TEST_F(NotificationMonitorTest, ADailyExpiryReminderOncePerLocalDay) {
  // 77 hours ahead, which is 3 days and 5 hours: the first reminder has threshold 3, and the one a
  // day later, with 53 hours left, has 2.
  await(profileRows().insertProfileRow(remote("p1", true, kMorning.addSecs((3 * 24 + 5) * 3600))));
  startMonitor();
  settle();
  // The value present when the monitor starts is not evaluated.
  EXPECT_TRUE(rows().empty());

  refresh("p1");
  ASSERT_TRUE(testing::spinUntil([&] { return rows().size() == 1; }));
  EXPECT_EQ(rows()[0].kind, NotificationKind::expiryReminder);
  EXPECT_EQ(rows()[0].thresholdValue, 3);
  EXPECT_EQ(rows()[0].createdAt, kMorning);
  EXPECT_FALSE(rows()[0].seen || rows()[0].dismissed);
  EXPECT_EQ(rows()[0].id.size(), 36u);

  // At 17:00 there are 69 hours left, less than three days, but the local day is the same, so no
  // second reminder follows.
  now_ = kMorning.addSecs(8 * 3600);
  refresh("p1");
  settle();
  EXPECT_EQ(rows().size(), 1u);

  now_ = kMorning.addDays(1);
  refresh("p1");
  ASSERT_TRUE(testing::spinUntil([&] { return rows().size() == 2; }));
  EXPECT_EQ(rows()[0].thresholdValue, 2);

  const auto stored = container_->read(foundation::sharedPreferencesProvider)
                          .requireValue()
                          ->getString(kNotificationsDedupStateKey);
  ASSERT_TRUE(stored);
  // The whole text is compared: the anchor comes from the expiry, and the day is that of the
  // second reminder, not the first.
  EXPECT_EQ(*stored, dedupStateJson(
                         {.profileId = "p1",
                          .expiryAnchorKey = expiryAnchorKey(kMorning.addSecs((3 * 24 + 5) * 3600)),
                          .expiryLastFiredDay = "2025-03-10"}));
}

TEST_F(NotificationMonitorTest, TheRecordOutlivesALaunch) {
  await(profileRows().insertProfileRow(remote("p1", true, kMorning.addDays(2))));
  startMonitor();
  refresh("p1");
  ASSERT_TRUE(testing::spinUntil([&] { return rows().size() == 1; }));
  // The row shows up before the record is saved. Without this pause the launch below could drop
  // the container with the record still unwritten.
  settle();

  launch();
  startMonitor();
  // Still the same local day. The new container knows of the earlier reminder only through the
  // saved record.
  now_ = kMorning.addSecs(3600);
  refresh("p1");
  settle();
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(NotificationMonitorTest, AStoreSubscriptionIsRemindedOnceBeforeItRenews) {
  // The payment provider with blanks around it matches; the auto-renew header is absent.
  await(
      profileRows().insertProfileRow(remote("p1", true, kMorning.addSecs(36 * 3600),
                                            R"({"subscription-payment-provider":" app_store "})")));
  startMonitor();
  refresh("p1");
  ASSERT_TRUE(testing::spinUntil([&] { return rows().size() == 1; }));
  EXPECT_EQ(rows()[0].kind, NotificationKind::renewalReminder);
  // 36 hours are left, which counts as one day.
  EXPECT_EQ(rows()[0].thresholdValue, 1);
  // With 32 hours left the renewal is the same one, so the refresh adds nothing.
  now_ = kMorning.addSecs(4 * 3600);
  refresh("p1");
  settle();
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(NotificationMonitorTest, AnAutoRenewHeaderOfFalseInCapitalsMeansManual) {
  await(profileRows().insertProfileRow(remote(
      "p1", true, kMorning.addSecs(36 * 3600),
      R"({"subscription-payment-provider":"google_play","subscription-auto-renew":"FALSE"})")));
  // The expiry is 36 hours ahead, as in the store test above, so the header alone turns the
  // renewal reminder into an expiry reminder.
  startMonitor();
  refresh("p1");
  ASSERT_TRUE(testing::spinUntil([&] { return rows().size() == 1; }));
  EXPECT_EQ(rows()[0].kind, NotificationKind::expiryReminder);
}

TEST_F(NotificationMonitorTest, AnotherProfileStartsItsOwnRecord) {
  await(profileRows().insertProfileRow(remote("p1", true, kMorning.addDays(2))));
  await(profileRows().insertProfileRow(remote("p2", false, kMorning.addDays(3))));
  startMonitor();
  refresh("p1");
  ASSERT_TRUE(testing::spinUntil([&] { return rows().size() == 1; }));
  // Making "p2" active is itself a new value of the active profile, so no refresh is needed. It is
  // reminded on the same day as "p1" because the record belongs to one profile at a time.
  await(profileRows().updateProfileRow("p2", {.active = true}));
  ASSERT_TRUE(testing::spinUntil([&] { return rows().size() == 2; }));
  EXPECT_EQ(rows()[0].thresholdValue, 3);
  settle();
  EXPECT_EQ(dedup().profileId, "p2");
}

TEST_F(NotificationMonitorTest, AFarFutureExpiryOnlyResetsTheRecord) {
  // A record of another profile, stored before the monitor starts, so that the reset can be seen.
  ASSERT_TRUE(await(container_->read(foundation::sharedPreferencesProvider)
                        .requireValue()
                        ->setString(kNotificationsDedupStateKey,
                                    dedupStateJson({.profileId = "old", .expiryAnchorKey = "x"}))));
  await(profileRows().insertProfileRow(remote("p1", true, kMorning.addDays(400))));
  startMonitor();
  refresh("p1");
  ASSERT_TRUE(testing::spinUntil([&] { return dedup().profileId == "p1"; }));
  // Comparing the whole record shows that the old anchor is gone and that no day is marked as
  // fired.
  EXPECT_EQ(dedup(), NotificationDedupState{.profileId = "p1"});
  EXPECT_TRUE(rows().empty());
}

TEST_F(NotificationMonitorTest, ProfilesWithoutSubscriptionInformationAreNotEvaluated) {
  await(profileRows().insertProfileRow(profiles::test::remoteCompanion("p1", "Bare", true)));
  startMonitor();
  refresh("p1");
  settle();
  EXPECT_TRUE(rows().empty());
  // The key is absent altogether: the evaluation stops before it touches the record.
  EXPECT_FALSE(container_->read(foundation::sharedPreferencesProvider)
                   .requireValue()
                   ->containsKey(kNotificationsDedupStateKey));
}

TEST_F(NotificationMonitorTest, AFailedInsertIsLoggedAndTheNextEvaluationTriesAgain) {
  testing::CapturedLog log;
  await(profileRows().insertProfileRow(remote("p1", true, kMorning.addDays(2))));
  startMonitor();
  // Switched on after the start, so the evaluation caused by the next refresh is the one that
  // fails.
  failInserts_ = true;
  refresh("p1");
  const std::string line = "NotificationMonitor: notification evaluation failed";
  ASSERT_TRUE(testing::spinUntil(
      [&] { return std::ranges::count(log.lines(foundation::LogLevel::warning), line) == 1; }));
  // The record was not written: the same day is tried again.
  EXPECT_FALSE(dedup().expiryLastFiredDay);

  // The clock has not moved. The reminder comes now because the failed attempt left no fired day
  // behind, and the refresh sets off a new evaluation.
  failInserts_ = false;
  refresh("p1");
  ASSERT_TRUE(testing::spinUntil([&] { return rows().size() == 1; }));
}

TEST_F(NotificationMonitorTest, AnUnreadableRecordStartsOver) {
  // Text that is not valid JSON is treated as an empty record, so the reminder is sent instead of
  // the evaluation failing.
  ASSERT_TRUE(await(container_->read(foundation::sharedPreferencesProvider)
                        .requireValue()
                        ->setString(kNotificationsDedupStateKey, "{broken")));
  await(profileRows().insertProfileRow(remote("p1", true, kMorning.addDays(2))));
  startMonitor();
  refresh("p1");
  ASSERT_TRUE(testing::spinUntil([&] { return rows().size() == 1; }));
}

}  // namespace
}  // namespace vesk::account
