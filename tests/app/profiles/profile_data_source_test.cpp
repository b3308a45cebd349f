/*
 * Checks the profile table's reads, writes and watches, and the providers built on them. Each test
 * gets its own ProfileWorld, writes rows through the data source and reads them back from the
 * database or waits for a watch to deliver. The rule behind many of the tests is that at most one
 * row is active, whatever mix of inserts, updates and deletes runs. Watches deliver later than the
 * write that caused them, so tests wait on a condition before they compare. Name clashes, rollback
 * and sort order are covered as well.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include <QTimeZone>

#include "log_audit.h"
#include "profiles/data/profile_data_source.h"
#include "profiles/data/profile_providers.h"
#include "profiles_test_support.h"

namespace vesk::profiles {
namespace {

using foundation::ProfileEntriesCompanion;
using foundation::ProfileEntry;
using test::Deliveries;
using test::kT1;
using test::kT2;
using test::kT3;
using test::remoteCompanion;
using testing::await;
using testing::spinUntil;

// Ties the tests to one container and one database. The helpers wait for each write or read to
// finish, so a test can go on as if the calls were synchronous.
class ProfileDataSourceTest : public ::testing::Test {
 protected:
  ProfileDataSource& source() { return *world_.container().read(profileDataSourceProvider); }
  void insert(ProfileEntriesCompanion companion) {
    await(source().insertProfileRow(std::move(companion)));
  }
  // Reads the table directly and not through a watch, so the result shows the state after the
  // awaited write and cannot lag behind it.
  std::vector<ProfileEntry> rows() { return await(world_.db().select(world_.db().profileEntries)); }
  // Returns a list instead of one id so that a second active row would show up as a failure and
  // not be hidden.
  std::vector<std::string> activeIds() {
    std::vector<std::string> ids;
    for (const auto& row : rows())
      if (row.active) ids.push_back(row.id);
    return ids;
  }
  // Takes just the first delivery of a fresh watch, which reflects the rows written before the
  // call. Later deliveries are of no interest here.
  std::vector<std::string> sortedIds(SortMode mode) {
    Deliveries<std::vector<ProfileEntry>> sorted;
    sorted.listen(source().watchSortedRows(ProfilesSort::lastUpdate, mode));
    EXPECT_TRUE(sorted.waitFor(1));
    std::vector<std::string> ids;
    for (const auto& row : sorted.values.front()) ids.push_back(row.id);
    return ids;
  }

  // Declared before the world, so it is created first and destroyed last and is there while the
  // container starts and shuts down.
  testing::AuditedLog log_;
  test::ProfileWorld world_;
};

TEST_F(ProfileDataSourceTest, AnEmptyTableHasNoActiveRowAndNoProfile) {
  Deliveries<std::optional<ProfileEntry>> active;
  Deliveries<std::int64_t> count;
  active.listen(source().watchActiveProfileRow());
  count.listen(source().watchProfileCount());
  // Even an empty table must deliver: a watch that stayed silent until the first write would fail
  // here.
  ASSERT_TRUE(active.waitFor(1) && count.waitFor(1));
  EXPECT_FALSE(active.values.front());
  EXPECT_EQ(count.values.front(), 0);
  EXPECT_FALSE(await(world_.container().future(hasAnyProfileProvider)));
  EXPECT_FALSE(await(world_.container().future(activeProfileProvider)));
}

TEST_F(ProfileDataSourceTest, WritesKeepAtMostOneRowActiveAndTheWatchesFollow) {
  Deliveries<std::optional<ProfileEntry>> active;
  Deliveries<std::int64_t> count;
  Deliveries<std::vector<ProfileEntry>> all;
  active.listen(source().watchActiveProfileRow());
  count.listen(source().watchProfileCount());
  all.listen(source().watchSortedRows(ProfilesSort::lastUpdate, SortMode::ascending));
  // The first deliveries are awaited before any write, so what follows is caused by the writes.
  ASSERT_TRUE(active.waitFor(1) && count.waitFor(1) && all.waitFor(1));

  insert(remoteCompanion("a", "A", true));
  // The delivered value is an optional row, so its presence is tested before the id is read.
  ASSERT_TRUE(spinUntil([&] { return active.values.back() && active.values.back()->id == "a"; }));
  // The second active insert must take the flag away from "a" within the same write.
  insert(remoteCompanion("b", "B", true));
  ASSERT_TRUE(spinUntil([&] { return active.values.back() && active.values.back()->id == "b"; }));
  EXPECT_EQ(activeIds(), std::vector<std::string>{"b"});
  ASSERT_TRUE(spinUntil([&] { return count.values.back() == 2; }));

  // An update that sets the flag has to clear the other row too, just like an insert.
  await(source().updateProfileRow("a", ProfileEntriesCompanion{.active = true}));
  ASSERT_TRUE(spinUntil([&] { return active.values.back() && active.values.back()->id == "a"; }));
  EXPECT_EQ(activeIds(), std::vector<std::string>{"a"});

  // False means that the flag is not handed on: "b" remains but nothing is active, so the watch
  // delivers an empty value.
  await(source().deleteProfileRow("a", false));
  ASSERT_TRUE(spinUntil([&] { return !active.values.back(); }));
  ASSERT_TRUE(spinUntil([&] { return count.values.back() == 1; }));

  // No statement outside a write ever saw two active rows.
  ASSERT_TRUE(spinUntil([&] { return all.values.back().size() == 1; }));
  // Looks at every list delivered along the way, not just the last. If clearing and setting the
  // flag were two separate writes, a list in between could break the rule.
  for (const auto& list : all.values)
    EXPECT_LE(std::ranges::count_if(list, [](const ProfileEntry& r) { return r.active; }), 1);
}

TEST_F(ProfileDataSourceTest, TheProvidersFollowEveryWrite) {
  auto& container = world_.container();
  std::vector<bool> hasAny;
  std::vector<std::optional<std::string>> activeIdsSeen;
  // Values that still carry the loading mark are skipped, because they may repeat old data during
  // a reload and would add false steps to the history.
  auto hasAnyListener = container.listen(
      hasAnyProfileProvider, [&](const auto*, const foundation::AsyncValue<bool>& value) {
        if (value.hasValue() && !value.isLoading()) hasAny.push_back(*value.valueOrNone());
      });
  auto activeListener = container.listen(
      activeProfileProvider,
      [&](const auto*, const foundation::AsyncValue<std::optional<ProfileEntity>>& value) {
        if (value.hasValue() && !value.isLoading())
          activeIdsSeen.push_back(*value.valueOrNone()
                                      ? std::optional(profileId(**value.valueOrNone()))
                                      : std::nullopt);
      });
  // Both providers must have reported the empty table first; the history checked at the end starts
  // with that false.
  ASSERT_TRUE(spinUntil([&] { return !hasAny.empty() && !activeIdsSeen.empty(); }));
  EXPECT_TRUE(log_.contains("watching active profile"));

  insert(remoteCompanion("a", "A", true));
  ASSERT_TRUE(spinUntil([&] { return hasAny.back() && activeIdsSeen.back() == "a"; }));
  await(source().deleteProfileRow("a", true));
  ASSERT_TRUE(spinUntil([&] { return !hasAny.back() && !activeIdsSeen.back(); }));
  // The whole history is compared, so a repeated or flickering value between the insert and the
  // delete fails the test.
  EXPECT_EQ(hasAny, (std::vector<bool>{false, true, false}));
}

TEST_F(ProfileDataSourceTest, AnUnreadableActiveRowPutsTheActiveProfileInItsErrorState) {
  auto broken = remoteCompanion("x", "X", true);
  // The outer optional is set and the inner one is empty: the column is written as null, where an
  // unset field would leave it out.
  broken.url = std::optional<std::string>();
  // The insert itself succeeds; the missing address matters just when the row is turned into a
  // profile.
  insert(broken);
  const auto value = [&] { return world_.container().read(activeProfileProvider); };
  // Keeps the provider listened to while the loop below reads it again and again.
  auto keep = world_.container().listen(activeProfileProvider, [](const auto*, const auto&) {});
  ASSERT_TRUE(spinUntil([&] { return value().hasError(); }));
  EXPECT_NE(foundation::errorText(value().error()).find("has no url"), std::string::npos);
}

TEST_F(ProfileDataSourceTest, AClashingNameGetsDigitsButOtherLetterCaseDoesNot) {
  insert(remoteCompanion("1", "Home", false));
  insert(remoteCompanion("2", "Home", false));
  insert(remoteCompanion("3", "Home", false));
  insert(remoteCompanion("4", "home", false));
  std::map<std::string, std::string> names;
  for (const auto& row : rows()) names[row.id] = row.name;
  EXPECT_EQ(names["1"], "Home");
  // The added digit is picked at run time, so the test checks the pattern and not a fixed name.
  EXPECT_TRUE(std::regex_match(names["2"], std::regex("Home[0-8]"))) << names["2"];
  // The third row may need a second digit in case its first one gives a name that is already
  // taken. For example, with "Home3" stored it could become "Home35".
  EXPECT_TRUE(std::regex_match(names["3"], std::regex("Home[0-8]{1,2}"))) << names["3"];
  EXPECT_NE(names["3"], names["2"]);
  EXPECT_EQ(names["4"], "home");
  // The lookup is exact in letter case, which fits the rule above that lets "home" stand beside
  // "Home".
  EXPECT_EQ(await(source().profileRowByName("Home"))->id, "1");
  EXPECT_FALSE(await(source().profileRowByName("HOME")));
}

TEST_F(ProfileDataSourceTest, UpdatesChangeOnlyWhatTheyCarry) {
  insert(remoteCompanion("a", "A", true));
  insert(remoteCompanion("b", "B", false));

  // The change carries active = true for a row that does not exist. It must not clear the flag of
  // "a", and it must not create a row.
  await(source().updateProfileRow("gone", ProfileEntriesCompanion{.active = true, .name = "X"}));
  EXPECT_EQ(log_.lines(foundation::LogLevel::info),
            std::vector<std::string>{"ProfileDataSource: profile with id : [gone] deleted"});
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_EQ(activeIds(), std::vector<std::string>{"a"});

  // The flag is absent from this change, so neither the renamed row nor the active one has its
  // flag touched.
  await(source().updateProfileRow("b", ProfileEntriesCompanion{.name = "Renamed"}));
  EXPECT_EQ(activeIds(), std::vector<std::string>{"a"});
  EXPECT_EQ(await(source().profileRowById("b"))->name, "Renamed");

  // Switching the active row off leaves no active row; nothing takes its place by itself.
  await(source().updateProfileRow("a", ProfileEntriesCompanion{.active = false}));
  EXPECT_TRUE(activeIds().empty());
}

TEST_F(ProfileDataSourceTest, DeletingCanHandTheActiveFlagToTheFirstRemainingRow) {
  insert(remoteCompanion("a", "A", true));
  insert(remoteCompanion("b", "B", false));
  insert(remoteCompanion("c", "C", false));
  await(source().deleteProfileRow("a", true));
  // Two rows remain and one of them has the flag. The test counts and does not say which one.
  EXPECT_EQ(activeIds().size(), 1u);
  EXPECT_FALSE(await(source().profileRowById("a")));

  await(source().deleteProfileRow(activeIds().front(), false));
  EXPECT_TRUE(activeIds().empty());

  // The deletion finds no row, but the handover still runs: the one row left is inactive and
  // becomes active.
  await(source().deleteProfileRow("not-there", true));
  EXPECT_EQ(activeIds().size(), 1u);
}

TEST_F(ProfileDataSourceTest, AFailedWriteLeavesTheTableAsItWas) {
  insert(remoteCompanion("a", "A", true));
  // The deactivation runs, then the insert fails on the duplicate id: all of it rolls back.
  EXPECT_ANY_THROW(insert(remoteCompanion("a", "Again", true)));
  // Without one transaction around both steps, "a" would already have lost its flag when the
  // insert failed, and no row would be active.
  EXPECT_EQ(activeIds(), std::vector<std::string>{"a"});
  EXPECT_EQ(rows().size(), 1u);
}

// Three keys decide the order: the active row, then whether a row is usable, then the update time.
// The rows are dated so that sorting by time alone would give another order.
TEST_F(ProfileDataSourceTest, SortedRowsPutTheActiveThenTheUsableFirst) {
  const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-1);
  const QDateTime future = QDateTime::currentDateTimeUtc().addDays(30);
  // Fills the traffic columns of a companion. Upload is fixed at 0, so the download figure is the
  // whole use and the limit is easy to read off.
  auto withTraffic = [](ProfileEntriesCompanion c, std::int64_t used, std::int64_t total,
                        std::optional<QDateTime> expire) {
    c.upload = std::optional<std::int64_t>(0);
    c.download = std::optional<std::int64_t>(used);
    c.total = std::optional<std::int64_t>(total);
    c.expire = expire;
    return c;
  };
  // Used up (100 of 100) and still first, because the active flag outranks everything else.
  insert(withTraffic(remoteCompanion("active-used-up", "A", true, kT1), 100, 100, future));
  insert(withTraffic(remoteCompanion("used-up-new", "B", false, kT3), 150, 100, future));
  insert(withTraffic(remoteCompanion("expired-new", "C", false, kT3.addSecs(30)), 0, 100, past));
  // 99 of 100 with a future expiry is still usable, one unit below the limit.
  insert(withTraffic(remoteCompanion("usable-old", "D", false, kT1), 99, 100, future));
  // Use of 5 is above a total of 0, yet the row sorts among the usable ones: a zero total is not
  // treated as a limit.
  insert(withTraffic(remoteCompanion("total-zero", "E", false, kT2), 5, 0, std::nullopt));
  // Without any traffic columns the row counts as usable as well. It has the latest time, so it
  // comes last of the usable rows when ascending.
  insert(remoteCompanion("no-info", "F", false, kT3.addSecs(60)));

  EXPECT_EQ(sortedIds(SortMode::ascending),
            (std::vector<std::string>{"active-used-up", "usable-old", "total-zero", "no-info",
                                      "used-up-new", "expired-new"}));
  const auto descending = sortedIds(SortMode::descending);
  // The direction turns the usable rows around but leaves the active row in front. The two
  // unusable rows are not compared here.
  EXPECT_EQ(std::vector<std::string>(descending.begin(), descending.begin() + 4),
            (std::vector<std::string>{"active-used-up", "no-info", "total-zero", "usable-old"}));
}

TEST_F(ProfileDataSourceTest, LastUpdateSortsByInstantWhateverTheStoredOffset) {
  // By clock reading 12:00 comes after 09:00, but the instants are 07:00 and 09:00 UTC. A sort on
  // the stored text would get this pair wrong.
  const QDateTime early(QDate(2025, 5, 1), QTime(12, 0), QTimeZone(3600 * 5));  // 07:00 UTC
  const QDateTime late(QDate(2025, 5, 1), QTime(9, 0), Qt::UTC);
  insert(remoteCompanion("late", "L", false, late));
  insert(remoteCompanion("early", "E", false, early));
  EXPECT_EQ(sortedIds(SortMode::ascending), (std::vector<std::string>{"early", "late"}));
}

}  // namespace
}  // namespace vesk::profiles
