/*
 * Runs the profile refresh against a scripted subscription server and checks what an account error
 * in the answer leaves behind: the account state, the stored verdict text, the notices and the
 * time before which no retry is due. A test scripts the answers in the order they are served,
 * imports the profile with the first, then forces refreshes or moves the test clock and counts
 * requests and log lines. startWith has to come first, since the other helpers work on the world
 * and the profile id it sets up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/verdict/account_state_notifier.h"
#include "account/verdict/account_state_store.h"
#include "async/unhandled_errors.h"
#include "refresh_test_support.h"

namespace vesk::profiles {
namespace {

using namespace std::chrono_literals;
using foundation::NotificationKind;
using test::hubConfig;
using test::Json;

// The import's answer, then `later` for every refresh; the standby tier is always served.
Json answering(const std::vector<Json>& later) {
  auto scenario = Json::parse(R"({"subscription": {"/sub/main": {
      "answers": [{"outbounds": )" +
                              hubConfig("127.0.0.1") + R"(,
                   "headers": {"profile-title": "Main", "profile-update-interval": "1"}}],
      "tiers": {"standby": [{"outbounds": )" +
                              hubConfig("127.0.0.2") + R"(,
                             "headers": {"subscription-hub-tier": "standby"}}]}}}})");
  // Order matters: the first entry here answers the first request after the import. Tests also
  // rely on the last answer being repeated, so one scripted error can serve a refresh and its
  // re-check.
  for (const auto& answer : later)
    scenario["subscription"]["/sub/main"]["answers"].push_back(answer);
  return scenario;
}

// The same content and headers as the import's answer, for a script in which the service recovers
// after an error.
Json served() {
  return Json::parse(R"({"outbounds": )" + hubConfig("127.0.0.1") +
                     R"(, "headers": {"profile-title": "Main", "profile-update-interval": "1"}})");
}
// `body` is parsed, so it must be valid JSON; it becomes an object under "error", not a string.
Json errorBody(const std::string& body) { return Json{{"error", Json::parse(body)}}; }

class AccountAnswersTest : public test::RefreshTest {
 protected:
  void startWith(const std::vector<Json>& later) {
    start(answering(later));
    keepHolder();
    id_ = importAndSettle("/sub/main");
  }
  void refresh() { vesk::testing::await(holder()->forceRefresh(), 60s); }
  account::AccountState accountState() {
    return world_->container().read(account::accountStateNotifierProvider);
  }
  // Returns the raw stored text, so a test can compare its exact form; it is empty when no verdict
  // is stored.
  std::optional<std::string> storedVerdict() {
    return preferences().text(account::kAccountStateKey);
  }
  // Reads the table itself, so a duplicate notice would show up as a second element. The select
  // names no order, which is fine while tests expect at most one row.
  std::vector<NotificationKind> noticeKinds() {
    std::vector<NotificationKind> kinds;
    for (const auto& row : vesk::testing::await(world_->db().select(world_->db().appNotifications)))
      kinds.push_back(row.kind);
    return kinds;
  }
  void addNotice(NotificationKind kind) {
    vesk::testing::await(holder()->ensureAccountNotice(kind));
  }

  std::string id_;
};

TEST_F(AccountAnswersTest, ATemporaryAnswerRechecksOnceAfter30SecondsThenHoldsBack) {
  startWith({errorBody(R"({"error_code": 4012, "code": "SUBSCRIPTION_UNAVAILABLE"})")});
  refresh();
  EXPECT_TRUE(log.has("ForegroundProfilesUpdateNotifier",
                      "profile [" + id_ + "] temporary account state; re-checking once in 30 s"));
  EXPECT_TRUE(holder()->accountRecheckArmed());
  EXPECT_EQ(preferences().time(kAccountRetryNotBeforeKey), clock_->now() + 30s);
  EXPECT_TRUE(account::isAccountActive(accountState()));
  // Counted after the import and the first refresh, so a later difference comes from the re-check
  // alone.
  const auto fetched = requestsTo("/sub/main");

  // 29 s and then 1 s more test both sides of the 30 s deadline.
  pass(29s);
  EXPECT_EQ(requestsTo("/sub/main"), fetched);
  pass(1s);
  // The re-check runs asynchronously; counting its request before this line appears would be a
  // race.
  ASSERT_TRUE(waitForLine("temporary account state; next refresh in 900 s"));
  EXPECT_EQ(requestsTo("/sub/main"), fetched + 1);
  // One run is the test's own refresh, the other the re-check, which is logged as forced too.
  EXPECT_EQ(linesLike("[FORCED] running"), 2);
  EXPECT_FALSE(holder()->accountRecheckArmed());
  EXPECT_EQ(preferences().time(kAccountRetryNotBeforeKey), clock_->now() + 900s);
  // No verdict, no notice, and no re-check before the next regular cycle.
  EXPECT_FALSE(storedVerdict());
  EXPECT_TRUE(noticeKinds().empty());
  // 14 minutes stay inside the 900 s hold-back, so no request may go out yet.
  pass(14min, 1min);
  EXPECT_EQ(requestsTo("/sub/main"), fetched + 1);
}

TEST_F(AccountAnswersTest, AServiceRetryDelayIsKeptForTheFirstRecheckOnly) {
  // The same answer, with its 120 s, also meets the re-check, yet the wait after that is 900 s:
  // the service's delay applies once.
  startWith({errorBody(R"({"error_code": 4012, "code": "BUSY", "retry_after": 120})")});
  refresh();
  EXPECT_TRUE(log.has("ForegroundProfilesUpdateNotifier",
                      "profile [" + id_ + "] temporary account state; re-checking once in 120 s"));
  pass(119s, 7s);
  EXPECT_EQ(linesLike("[FORCED] running"), 1);
  pass(1s);
  ASSERT_TRUE(waitForLine("temporary account state; next refresh in 900 s"));
}

TEST_F(AccountAnswersTest, AFinalVerdictIsStoredWithANoticeOfItsKind) {
  startWith({errorBody(R"({"error_code": 4012, "code": "ACCOUNT_SUSPENDED"})")});
  // A notice of the other kind is planted first, so finding exactly one accountUnavailable notice
  // below also proves that the new verdict replaced the old notice.
  addNotice(NotificationKind::subscriptionExpired);
  // The test clock stands still during a refresh, so the verdict's `since` must equal this time
  // exactly.
  const auto seen = clock_->now();
  refresh();
  EXPECT_TRUE(log.has("ForegroundProfilesUpdateNotifier",
                      "profile [" + id_ + "] account verdict: accountUnavailable"));
  // The error code is the 4012 of the temporary answers above; the "code" text is what makes this
  // one final.
  const account::AccountState expected =
      account::AccountUnavailable{.code = "ACCOUNT_SUSPENDED", .since = seen};
  EXPECT_EQ(accountState(), expected);
  EXPECT_TRUE(
      log.has("AccountStateNotifier", "account state -> " + account::accountStateText(expected)));
  ASSERT_TRUE(storedVerdict());
  // The whole text is compared, so renaming or reordering a stored field fails here.
  EXPECT_EQ(*storedVerdict(), R"({"profileId":")" + id_ +
                                  R"(","kind":"unavailable","detectedAt":")" +
                                  account::isoText(seen) + R"(","code":"ACCOUNT_SUSPENDED"})");
  EXPECT_EQ(noticeKinds(), std::vector<NotificationKind>{NotificationKind::accountUnavailable});
  EXPECT_FALSE(holder()->accountRecheckArmed());
  EXPECT_FALSE(preferences().time(kAccountRetryNotBeforeKey));
}

TEST_F(AccountAnswersTest, TheSameVerdictAgainChangesNothing) {
  startWith({errorBody(R"({"error_code": 4011, "payment_provider": "stripe"})")});
  const auto firstSeen = clock_->now();
  refresh();
  const auto state = accountState();
  ASSERT_TRUE(std::holds_alternative<account::AccountExpired>(state));
  EXPECT_EQ(std::get<account::AccountExpired>(state).since, firstSeen);
  const auto stored = storedVerdict();
  // Moves the clock on, so a verdict detected anew would carry a later `since` and fail the
  // comparisons below.
  pass(1h, 10min);
  refresh();
  EXPECT_EQ(accountState(), state);
  EXPECT_EQ(storedVerdict(), stored);
  EXPECT_EQ(linesLike("account state -> "), 1);
  EXPECT_EQ(noticeKinds(), std::vector<NotificationKind>{NotificationKind::subscriptionExpired});
}

TEST_F(AccountAnswersTest, AServedAnswerClearsTheVerdictItsNoticesAndTheHoldBack) {
  startWith({errorBody(R"({"error_code": 4011})"), served()});
  refresh();
  ASSERT_FALSE(account::isAccountActive(accountState()));
  addNotice(NotificationKind::subscriptionExpired);
  // Planted by hand so that there is a hold-back to clear. It lies an hour ahead, and the forced
  // refresh below still goes out.
  vesk::testing::await(preferences().setTime(kAccountRetryNotBeforeKey, clock_->now() + 1h));
  refresh();
  EXPECT_TRUE(log.has("AccountStateNotifier", "account state -> active"));
  EXPECT_TRUE(account::isAccountActive(accountState()));
  EXPECT_FALSE(storedVerdict());
  EXPECT_TRUE(noticeKinds().empty());
  EXPECT_FALSE(preferences().text(kAccountRetryNotBeforeKey));
}

TEST_F(AccountAnswersTest, TheAccountIsAskedDirectlyAtMostOnceAMinute) {
  // With nothing scripted after the import, its good answer is served to each question, so asking
  // yields false: no verdict.
  startWith({});
  const auto profile = *world_->onlyProfile();
  const auto fetched = requestsTo("/sub/main");
  EXPECT_FALSE(vesk::testing::await(holder()->askAccountVerdict(profile), 60s));
  EXPECT_TRUE(log.has("ForegroundProfilesUpdateNotifier",
                      "no hub carries traffic; asking the middleware whether the account is still "
                      "being served"));
  EXPECT_EQ(requestsTo("/sub/main"), fetched + 1);
  pass(30s);
  EXPECT_FALSE(vesk::testing::await(holder()->askAccountVerdict(profile), 60s));
  EXPECT_TRUE(log.has("ForegroundProfilesUpdateNotifier",
                      "asked the middleware about the account within the last minute; treating "
                      "this as a hub failure"));
  EXPECT_EQ(requestsTo("/sub/main"), fetched + 1);
  // 60 s after the first question but only 30 s after the refused one: a refusal does not start
  // the minute again.
  pass(30s);
  EXPECT_FALSE(vesk::testing::await(holder()->askAccountVerdict(profile), 60s));
  EXPECT_EQ(requestsTo("/sub/main"), fetched + 2);
}

TEST_F(AccountAnswersTest, AVerdictFoundByAskingClearsTheHubCounters) {
  startWith({errorBody(R"({"error_code": 4011})")});
  // Raises the check counter to 1, so that its removal below can be seen.
  vesk::testing::await(holder()->recordHubCheck(true));
  EXPECT_EQ(preferences().counter(kHubChecksKey), 1);
  EXPECT_TRUE(vesk::testing::await(holder()->askAccountVerdict(*world_->onlyProfile()), 60s));
  EXPECT_FALSE(preferences().text(kHubChecksKey));
  EXPECT_FALSE(preferences().text(kHubFailuresKey));
  // With a verdict on file the answer is known without asking.
  const auto fetched = requestsTo("/sub/main");
  // Two minutes are past the once-a-minute limit, so the missing request is due to the stored
  // verdict and not to that limit.
  pass(2min, 1min);
  EXPECT_TRUE(vesk::testing::await(holder()->askAccountVerdict(*world_->onlyProfile()), 60s));
  EXPECT_EQ(requestsTo("/sub/main"), fetched);
}

}  // namespace
}  // namespace vesk::profiles
