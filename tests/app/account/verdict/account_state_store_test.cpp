/*
 * Checks how an account verdict is kept in the preferences under one key and how the verdict
 * holder presents it for the active profile. The store tests write through the store and read back
 * either through it or from the raw preference text. The holder tests insert or update profile
 * rows, wait until the active profile provider has caught up, and then look at
 * accountStateNotifierProvider. They share one ProfileWorld through the fixture, and resetting it
 * stands for a new launch. The preferences must have loaded before the store or the raw text is
 * used, so both the setup and the relaunch await them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QFile>
#include <QTimeZone>

#include "account/verdict/account_state_json.h"
#include "account/verdict/account_state_notifier.h"
#include "account/verdict/account_state_store.h"
#include "account_test_support.h"
#include "preferences/preferences_providers.h"
#include "profiles/data/profile_data_source.h"
#include "profiles/data/profile_providers.h"
#include "profiles_test_support.h"

namespace vesk::account {
namespace {

using test::utcAt;
using namespace std::chrono;
using profiles::test::remoteCompanion;
using testing::await;

// 1717236000 s is 2024-06-01 10:00:00 UTC. The extra 123456 microseconds in `since` are there to
// show in the stored text, so a format that kept whole seconds or milliseconds would fail the
// detectedAt check.
const AccountState kExpired = AccountExpired{
    .details = {.paymentProvider = "app_store",
                .expiresAt = QDateTime::fromSecsSinceEpoch(1717236000, QTimeZone::utc())},
    .since = UtcTime(microseconds(1717236000123456))};
const AccountState kSuspended =
    AccountUnavailable{.code = "ACCOUNT_SUSPENDED", .since = utcAt(2024, 6, 2)};

// A support folder with the real preference store and database, as a launch finds them.
class AccountStateStoreTest : public ::testing::Test {
 protected:
  // preferences() calls requireValue(), which needs a provider that has finished loading, so the
  // load is awaited before any test body runs.
  void SetUp() override { await(world.container().future(foundation::sharedPreferencesProvider)); }

  std::shared_ptr<AccountStateStore> store() {
    return world.container().read(accountStateStoreProvider);
  }
  std::shared_ptr<foundation::SharedPreferences> preferences() {
    return world.container().read(foundation::sharedPreferencesProvider).requireValue();
  }
  // Plants raw text behind the store's back, for records that writeAccountState would not produce.
  // A failed ASSERT here leaves this helper but not the calling test, which goes on after
  // recording the failure.
  void storeText(const std::string& text) {
    ASSERT_TRUE(await(preferences()->setString(kAccountStateKey, text)));
  }
  // The accessors of this fixture ask world.container() anew on each call, so they can be used
  // again after the reset. The preferences have to be awaited once more because the new container
  // starts without them.
  void relaunch() {
    world.reset();
    await(world.container().future(foundation::sharedPreferencesProvider));
  }
  std::shared_ptr<profiles::ProfileDataSource> rows() {
    return world.container().read(profiles::profileDataSourceProvider);
  }
  // Spins until the provider has loaded and shows the wanted profile; nullopt waits for a loaded
  // value that holds no profile. A loading state counts as "not yet", which keeps "no profile"
  // apart from "not known yet".
  void waitForActive(const std::optional<std::string>& id) {
    ASSERT_TRUE(testing::spinUntil([&] {
      const auto value = world.container().read(profiles::activeProfileProvider);
      if (value.isLoading() || !value.hasValue()) return false;
      const auto& profile = *value.valueOrNone();
      return id ? profile && profiles::profileId(*profile) == *id : !profile;
    }));
  }

  profiles::test::ProfileWorld world;
};

TEST_F(AccountStateStoreTest, AWrittenVerdictIsReadBackForItsProfileOnly) {
  ASSERT_TRUE(await(store()->writeAccountState("p1", kExpired)));
  EXPECT_EQ(store()->readAccountState("p1"), kExpired);
  // The record names p1, so a question about p2 gets the active verdict rather than someone
  // else's.
  EXPECT_EQ(store()->readAccountState("p2"), AccountState(AccountActive{}));

  const auto stored = preferences()->getString(kAccountStateKey);
  ASSERT_TRUE(stored);
  const auto record = Json::parse(*stored);
  std::vector<std::string> keys;
  for (const auto& [key, value] : record.items()) keys.push_back(key);
  // The vectors are compared in order, so this pins the sequence of the keys in the stored object
  // as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"profileId", "kind", "detectedAt", "details"}));
  EXPECT_EQ(record["detectedAt"], "2024-06-01T10:00:00.123456Z");

  // It outlives the process: the file holds it.
  relaunch();
  EXPECT_EQ(store()->readAccountState("p1"), kExpired);
}

TEST_F(AccountStateStoreTest, OneRecordAtMostAndNoneForAnActiveVerdict) {
  ASSERT_TRUE(await(store()->writeAccountState("p1", kExpired)));
  ASSERT_TRUE(await(store()->writeAccountState("p2", kSuspended)));
  // The second write replaced the single record, so p1 has lost its verdict and reads as active.
  EXPECT_EQ(store()->readAccountState("p1"), AccountState(AccountActive{}));
  EXPECT_EQ(store()->readAccountState("p2"), kSuspended);

  // Active is expressed by the absence of a record: writing it removes the key instead of storing
  // a third kind.
  ASSERT_TRUE(await(store()->writeAccountState("p2", AccountActive{})));
  EXPECT_FALSE(preferences()->containsKey(kAccountStateKey));

  ASSERT_TRUE(await(store()->writeAccountState("p2", kSuspended)));
  ASSERT_TRUE(await(store()->clearAccountState()));
  EXPECT_FALSE(preferences()->containsKey(kAccountStateKey));
  // Clearing when the key is already gone still reports success, so callers need not check first.
  EXPECT_TRUE(await(store()->clearAccountState()));
}

TEST_F(AccountStateStoreTest, UnreadableRecordsReadAsActive) {
  // The list mixes text that is no JSON, JSON that is no object, and objects with a missing,
  // mistyped or unusable field. The sixth record differs in another way: it belongs to p9 while
  // the question is about p1.
  const std::vector<std::string> records{
      "not json",
      "[1,2]",
      R"("text")",
      R"({"kind":"unavailable","detectedAt":"2024-06-01T00:00:00.000Z","code":"X"})",
      R"({"profileId":7,"kind":"unavailable","detectedAt":"2024-06-01T00:00:00.000Z","code":"X"})",
      R"({"profileId":"p9","kind":"unavailable","detectedAt":"2024-06-01T00:00:00.000Z","code":"X"})",
      R"({"profileId":"p1","kind":"expired","detectedAt":false})",
      R"({"profileId":"p1","kind":"expired","detectedAt":"2024-06-01T00:00:00.000Z","details":{"endedAt":9000000000000000}})",
      R"({"profileId":"p1","kind":"unavailable","detectedAt":"2024-06-01T00:00:00.000Z","code":""})",
      R"({"profileId":"p1","kind":"expired","detectedAt":"never","details":{}})",
      "",
  };
  for (const auto& record : records) {
    // One expectation serves the whole list, so the trace puts the offending record into the
    // failure message.
    SCOPED_TRACE(record);
    storeText(record);
    EXPECT_EQ(store()->readAccountState("p1"), AccountState(AccountActive{}));
  }
  // A value of another type under the key is no record either.
  ASSERT_TRUE(await(preferences()->setInt(kAccountStateKey, 5)));
  EXPECT_EQ(store()->readAccountState("p1"), AccountState(AccountActive{}));
}

// The stored p1 record stays in place here; what makes the holder active is that no profile row
// exists. Waiting for the loaded "no profile" first keeps the check from passing on a provider
// that is still loading.
TEST_F(AccountStateStoreTest, TheHolderIsActiveWithoutAProfile) {
  ASSERT_TRUE(await(store()->writeAccountState("p1", kExpired)));
  waitForActive(std::nullopt);
  EXPECT_EQ(world.container().read(accountStateNotifierProvider), AccountState(AccountActive{}));
}

TEST_F(AccountStateStoreTest, TheHolderFollowsTheActiveProfile) {
  await(rows()->insertProfileRow(remoteCompanion("p1", "One", true)));
  await(rows()->insertProfileRow(remoteCompanion("p2", "Two", false)));
  ASSERT_TRUE(await(store()->writeAccountState("p1", kExpired)));
  waitForActive("p1");
  auto& container = world.container();
  EXPECT_EQ(container.read(accountStateNotifierProvider), kExpired);

  // Collects the announced verdicts in order, so the waits below can count them: one entry after
  // the switch to p2, at least two after the switch back.
  std::vector<AccountState> seen;
  auto subscription = container.listen(
      accountStateNotifierProvider,
      [&](const AccountState*, const AccountState& next) { seen.push_back(next); });

  // Another profile active: its verdict, which is none.
  await(rows()->updateProfileRow("p2", {.active = true}));
  // The switch takes two separate row updates, so the wait that follows is for the id p2 and not
  // merely for some change.
  await(rows()->updateProfileRow("p1", {.active = false}));
  waitForActive("p2");
  ASSERT_TRUE(testing::spinUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(container.read(accountStateNotifierProvider), AccountState(AccountActive{}));

  // And back: the stored verdict again.
  await(rows()->updateProfileRow("p1", {.active = true}));
  await(rows()->updateProfileRow("p2", {.active = false}));
  waitForActive("p1");
  // An entry from the first switch is already in the list, so waiting for a non-empty list would
  // return at once; the second entry is the one that carries the stored verdict.
  ASSERT_TRUE(testing::spinUntil([&] { return seen.size() >= 2; }));
  EXPECT_EQ(seen.back(), kExpired);
}

TEST_F(AccountStateStoreTest, ARefreshedProfileWithTheSameRecordNotifiesNobody) {
  await(rows()->insertProfileRow(remoteCompanion("p1", "One", true)));
  ASSERT_TRUE(await(store()->writeAccountState("p1", kSuspended)));
  waitForActive("p1");
  auto& container = world.container();
  EXPECT_EQ(container.read(accountStateNotifierProvider), kSuspended);
  int notifications = 0;
  auto subscription =
      container.listen(accountStateNotifierProvider,
                       [&](const AccountState*, const AccountState&) { ++notifications; });
  // Counts the profile's own changes as proof that the rename got through. Without it, zero
  // verdict notifications could just mean that nothing had happened yet.
  int profileChanges = 0;
  auto profileSubscription = container.listen(profiles::activeProfileProvider,
                                              [&](const auto*, const auto&) { ++profileChanges; });
  await(rows()->updateProfileRow("p1", {.name = "One, refreshed"}));
  ASSERT_TRUE(testing::spinUntil([&] { return profileChanges > 0; }));
  // The verdict holder may react after the profile provider does, so a late notification gets 50
  // ms to show up before zero is checked.
  testing::spinFor(50ms);
  EXPECT_EQ(notifications, 0);
  EXPECT_EQ(container.read(accountStateNotifierProvider), kSuspended);
}

TEST_F(AccountStateStoreTest, TheRefreshSetsAndStoresAVerdictThatTheNextLaunchReads) {
  await(rows()->insertProfileRow(remoteCompanion("p1", "One", true)));
  waitForActive("p1");
  auto& container = world.container();
  // No record has been written yet, so the holder starts out active; the later value can therefore
  // come only from setState.
  EXPECT_EQ(container.read(accountStateNotifierProvider), AccountState(AccountActive{}));
  // What the refresh does with a final verdict.
  container.notifier(accountStateNotifierProvider)->setState(kSuspended);
  // setState changes the holder in memory and this call stores the record. The relaunch below
  // depends on the stored one, since the holder is built afresh from it.
  ASSERT_TRUE(await(store()->writeAccountState("p1", kSuspended)));
  EXPECT_EQ(container.read(accountStateNotifierProvider), kSuspended);

  relaunch();
  waitForActive("p1");
  EXPECT_EQ(world.container().read(accountStateNotifierProvider), kSuspended);
}

}  // namespace
}  // namespace vesk::account
