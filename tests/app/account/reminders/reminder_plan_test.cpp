/*
 * Checks how reminders about a subscription's end are planned and remembered. planReminders takes
 * an auto-renew flag, the current time, the provider, the state kept from the last run and the
 * subscription, and gives back the reminders to show with the state to keep. The tests feed one
 * plan's state into the next, so that a repeat, a new day and a moved expiry show up as
 * differences between two calls. Tables cover the small helpers for days left and store renewal,
 * and the last test covers the state's JSON and text forms.
 */
#include <gtest/gtest.h>

#include "account/reminders/reminder_plan.h"

namespace vesk::account {
namespace {

using std::chrono::hours;

// Local noon on the 9th of March 2025.
const QDateTime kNow(QDate(2025, 3, 9), QTime(12, 0));

// The offset is elapsed time, so a clock change in the local zone could move the wall time by an
// hour. Starting from noon, such a shift leaves the calendar days expected below unchanged.
QDateTime plus(const QDateTime& time, hours offset) { return time.addSecs(offset.count() * 3600); }

profiles::SubscriptionInfo expiringAt(const QDateTime& expire) {
  return profiles::SubscriptionInfo{.upload = 0, .download = 0, .total = 0, .expire = expire};
}

TEST(ReminderKeysTest, DayKeyAndAnchor) {
  EXPECT_EQ(reminderDayKey(QDateTime(QDate(2025, 3, 7), QTime(23, 59))), "2025-03-07");
  // The year is padded to four digits, so day keys keep one length.
  EXPECT_EQ(reminderDayKey(QDateTime(QDate(987, 12, 1), QTime(0, 0))), "0987-12-01");
  // The anchor keeps milliseconds and the UTC mark, so expiries a millisecond apart count as
  // different. A local time, as in the next check, carries no mark.
  EXPECT_EQ(expiryAnchorKey(QDateTime(QDate(2025, 3, 10), QTime(12, 0, 5, 42), Qt::UTC)),
            "2025-03-10T12:00:05.042Z");
  EXPECT_EQ(expiryAnchorKey(QDateTime(QDate(2025, 3, 10), QTime(8, 30))),
            "2025-03-10T08:30:00.000");
}

struct DaysCase {
  int hoursAhead;
  std::int64_t days;
};
class DaysLeftTest : public ::testing::TestWithParam<DaysCase> {};
TEST_P(DaysLeftTest, TruncatesTowardZero) {
  EXPECT_EQ(daysLeft(kNow, plus(kNow, hours(GetParam().hoursAhead))), GetParam().days);
}
// -30 hours is -1.25 days and becomes -1, where rounding down would give -2. -2 hours becomes 0,
// so an expiry that has just passed still counts as day zero, and 167 hours stays at 6 until the
// seventh day is full.
INSTANTIATE_TEST_SUITE_P(Table, DaysLeftTest,
                         ::testing::Values(DaysCase{-2, 0}, DaysCase{-30, -1}, DaysCase{-36, -1},
                                           DaysCase{6 * 24 + 23, 6}, DaysCase{3 * 24 + 5, 3},
                                           DaysCase{24, 1}, DaysCase{23, 0}));

struct StoreCase {
  // Empty differs from false: a store subscription without the flag is still taken to renew
  // itself.
  std::optional<bool> autoRenew;
  std::optional<std::string> provider;
  bool store;
};
class StoreAutoRenewTest : public ::testing::TestWithParam<StoreCase> {};
TEST_P(StoreAutoRenewTest, OnlyTheTwoStoresWithoutAFalseFlag) {
  EXPECT_EQ(isStoreAutoRenew(GetParam().autoRenew, GetParam().provider), GetParam().store);
}
// The provider is compared in its exact case, so App_Store is no store, and a true flag doesn't
// turn another provider into one.
INSTANTIATE_TEST_SUITE_P(Table, StoreAutoRenewTest,
                         ::testing::Values(StoreCase{std::nullopt, "app_store", true},
                                           StoreCase{true, "google_play", true},
                                           StoreCase{false, "google_play", false},
                                           StoreCase{std::nullopt, "App_Store", false},
                                           StoreCase{true, "stripe", false},
                                           StoreCase{true, std::nullopt, false}));

TEST(PlanRemindersTest, ManualSubscriptionOncePerDayInTheLastWeek) {
  // 77 hours left, which truncates to 3 days.
  const auto info = expiringAt(plus(kNow, hours(3 * 24 + 5)));
  const NotificationDedupState start{.profileId = "p1"};
  const auto first = planReminders(std::nullopt, kNow, std::nullopt, start, info);
  ASSERT_EQ(first.reminders, (std::vector<PlannedReminder>{{NotificationKind::expiryReminder, 3}}));
  // Both fields are needed to hold back a repeat: the anchor tells which expiry was announced, the
  // day tells when.
  EXPECT_EQ(first.state, (NotificationDedupState{.profileId = "p1",
                                                 .expiryAnchorKey = expiryAnchorKey(info.expire),
                                                 .expiryLastFiredDay = "2025-03-09"}));

  // Later the same day: nothing, and the record stays as it is.
  const auto again =
      planReminders(std::nullopt, plus(kNow, hours(5)), std::nullopt, first.state, info);
  // At 17:00 there are 72 hours left, still 3 days, but the fired day equals today's key.
  EXPECT_TRUE(again.reminders.empty());
  EXPECT_EQ(again.state, first.state);

  // The next day: one day fewer.
  const auto tomorrow =
      planReminders(std::nullopt, plus(kNow, hours(24)), std::nullopt, first.state, info);
  // 77 - 24 = 53 hours, which truncates to 2.
  EXPECT_EQ(tomorrow.reminders,
            (std::vector<PlannedReminder>{{NotificationKind::expiryReminder, 2}}));
  EXPECT_EQ(tomorrow.state.expiryLastFiredDay, "2025-03-10");
}

struct WindowCase {
  int hoursAhead;
  std::optional<std::int64_t> threshold;  // none: no reminder
};
class ExpiryWindowTest : public ::testing::TestWithParam<WindowCase> {};
TEST_P(ExpiryWindowTest, FromSevenDaysToZero) {
  const auto plan = planReminders(std::nullopt, kNow, std::nullopt, {},
                                  expiringAt(plus(kNow, hours(GetParam().hoursAhead))));
  if (GetParam().threshold) {
    EXPECT_EQ(
        plan.reminders,
        (std::vector<PlannedReminder>{{NotificationKind::expiryReminder, *GetParam().threshold}}));
  } else {
    EXPECT_TRUE(plan.reminders.empty());
  }
}
// The window is applied to truncated days: 191 hours is 7 and inside, 192 hours is 8 and outside.
// After the end, -2 hours is 0 and still reminds, while -30 hours is -1 and does not.
INSTANTIATE_TEST_SUITE_P(Table, ExpiryWindowTest,
                         ::testing::Values(WindowCase{-2, 0}, WindowCase{-30, std::nullopt},
                                           WindowCase{7 * 24 + 23, 7},
                                           WindowCase{8 * 24, std::nullopt},
                                           WindowCase{400 * 24, std::nullopt}));

TEST(PlanRemindersTest, AMovedExpiryStartsOverTheSameDay) {
  // Written on the 9th for an expiry on the 10th, then the expiry moves to the 12th.
  const auto first = planReminders(std::nullopt, kNow, std::nullopt, {.profileId = "p1"},
                                   expiringAt(plus(kNow, hours(24))));
  ASSERT_EQ(first.reminders.size(), 1u);
  const auto moved = expiringAt(plus(kNow, hours(3 * 24)));
  const auto second =
      planReminders(std::nullopt, plus(kNow, hours(1)), std::nullopt, first.state, moved);
  // Today's key was already recorded by the first plan, so it is the changed anchor that lets this
  // one through. 72 - 1 = 71 hours gives 2 days.
  EXPECT_EQ(second.reminders,
            (std::vector<PlannedReminder>{{NotificationKind::expiryReminder, 2}}));
  EXPECT_EQ(second.state.expiryAnchorKey, expiryAnchorKey(moved.expire));
}

TEST(PlanRemindersTest, AMovedExpiryOutsideTheWindowClearsTheFiredDay) {
  // The anchor matches no real expiry and the day is today's, so a fired day left standing would
  // be noticed.
  const NotificationDedupState fired{.profileId = "p1",
                                     .expiryAnchorKey = "old",
                                     .expiryLastFiredDay = "2025-03-09",
                                     .renewalFiredAnchor = "r"};
  const auto plan = planReminders(std::nullopt, kNow, std::nullopt, fired,
                                  expiringAt(plus(kNow, hours(30 * 24))));
  EXPECT_TRUE(plan.reminders.empty());
  // 30 days is too early for a reminder, yet the new anchor is recorded and the day dropped, or
  // the old day would stand beside an expiry it doesn't belong to.
  EXPECT_EQ(plan.state.expiryAnchorKey, expiryAnchorKey(plus(kNow, hours(30 * 24))));
  EXPECT_FALSE(plan.state.expiryLastFiredDay);
  // The renewal record has an anchor of its own, which the manual path leaves alone.
  EXPECT_EQ(plan.state.renewalFiredAnchor, "r");
}

TEST(PlanRemindersTest, AStoreSubscriptionGetsOneRenewalReminderTheDayBefore) {
  // 36 hours truncate to 1 day, the day on which a store subscription is reminded.
  const auto info = expiringAt(plus(kNow, hours(36)));
  const auto first = planReminders(std::nullopt, kNow, "app_store", {.profileId = "p1"}, info);
  EXPECT_EQ(first.reminders,
            (std::vector<PlannedReminder>{{NotificationKind::renewalReminder, 1}}));
  EXPECT_EQ(first.state.renewalFiredAnchor, expiryAnchorKey(info.expire));
  EXPECT_FALSE(first.state.expiryAnchorKey);

  // Once per expiry, whatever the day.
  EXPECT_TRUE(planReminders(std::nullopt, plus(kNow, hours(2)), "app_store", first.state, info)
                  .reminders.empty());
  // Two to seven days left: nothing.
  EXPECT_TRUE(planReminders(true, kNow, "google_play", {}, expiringAt(plus(kNow, hours(5 * 24))))
                  .reminders.empty());
  // The expiry moved after the renewal: the next day-before gets its own reminder.
  const auto renewed = expiringAt(plus(kNow, hours(24 * 31 + 12)));
  // The new expiry is 756 hours after kNow and this moment 30 days after it, so about 36 hours are
  // left, again 1 day. The kept renewal anchor belongs to the old expiry and doesn't match.
  const auto later = kNow.addDays(30);
  EXPECT_EQ(planReminders(std::nullopt, later, "app_store", first.state, renewed).reminders,
            (std::vector<PlannedReminder>{{NotificationKind::renewalReminder, 1}}));
}

TEST(PlanRemindersTest, AFalseAutoRenewMakesAStoreSubscriptionManual) {
  const auto plan =
      planReminders(false, kNow, "google_play", {}, expiringAt(plus(kNow, hours(36))));
  EXPECT_EQ(plan.reminders, (std::vector<PlannedReminder>{{NotificationKind::expiryReminder, 1}}));
}

TEST(PlanRemindersTest, AFarFutureExpiryLeavesTheStateAsItIs) {
  const NotificationDedupState state{.profileId = "p1", .expiryAnchorKey = "a"};
  const auto plan = planReminders(std::nullopt, kNow, std::nullopt, state,
                                  expiringAt(plus(kNow, hours(400 * 24))));
  EXPECT_TRUE(plan.reminders.empty());
  // The anchor stays "a" although the expiry differs, unlike the 30-day case above, so a date this
  // far off isn't recorded as a moved expiry.
  EXPECT_EQ(plan.state, state);
}

TEST(DedupStateJsonTest, KeysInOrderAndTolerantReading) {
  const NotificationDedupState state{.profileId = "p1", .expiryLastFiredDay = "2025-03-09"};
  // Empty fields are written as null rather than left out, and the key order matters because the
  // text is compared as a whole.
  EXPECT_EQ(
      dedupStateJson(state),
      R"({"profileId":"p1","expiryAnchorKey":null,"expiryLastFiredDay":"2025-03-09","renewalFiredAnchor":null})");
  EXPECT_EQ(dedupStateFromJson(dedupStateJson(state)), state);
  // A missing key reads as an empty field. Text that isn't JSON, a value that isn't an object or a
  // field of the wrong type fails the whole reading instead of giving a partial state.
  EXPECT_EQ(dedupStateFromJson("{}"), NotificationDedupState{});
  EXPECT_FALSE(dedupStateFromJson("not json"));
  EXPECT_FALSE(dedupStateFromJson("[1]"));
  EXPECT_FALSE(dedupStateFromJson(R"({"profileId":7})"));
  EXPECT_EQ(foundation::textOf(state),
            "NotificationDedupState(profileId: p1, expiryAnchorKey: null, expiryLastFiredDay: "
            "2025-03-09, renewalFiredAnchor: null)");
}

}  // namespace
}  // namespace vesk::account
