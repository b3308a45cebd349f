/*
 * Checks the plain decision functions behind profile refreshing: whether a cycle, a profile or the
 * standby cache is due, whether a hub switch is allowed, how an account failure changes the stored
 * state, and how a configuration's servers become a fingerprint. The functions get the current
 * time as an argument, so the timed cases measure from one fixed instant, kNow, and can probe a
 * limit to the second or microsecond. No server, container or clock is involved, and the tests
 * share only constants, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/config/hub_fingerprint.h"
#include "profiles/refresh/account_answer_rules.h"
#include "profiles/refresh/hub_rules.h"
#include "profiles/refresh/refresh_preferences.h"
#include "profiles/refresh/refresh_rules.h"

namespace vesk::profiles {
namespace {

using namespace std::chrono_literals;
using foundation::TimePoint;
using Maybe = std::optional<TimePoint>;

// 31 January 2025, 14:00 UTC. The day-long windows below reach back over midnight: kNow - 24h is
// 14:00 on the 30th.
const TimePoint kNow{std::chrono::sys_days{std::chrono::year{2025} / 1 / 31} + 14h};

// Builds a profile last updated `ago` before kNow; a negative `ago` puts the update in the future.
// Without `every` the options stay unset, which stands for a profile with no interval of its own.
// The time is cut to milliseconds because QDateTime holds nothing finer.
RemoteProfile updatedAgo(std::chrono::microseconds ago, std::optional<std::chrono::hours> every) {
  RemoteProfile profile{.id = "p"};
  profile.lastUpdate = QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>((kNow - ago).time_since_epoch())
          .count());
  if (every) profile.options = ProfileOptions{*every};
  return profile;
}

// The limit itself is already allowed: with kNow at 14:00, a run at 13:45 no longer holds the
// cycle back, while one a microsecond later still does.
TEST(RefreshRulesTest, ACycleWithin15MinutesOfTheLastIsTooSoon) {
  EXPECT_FALSE(isRefreshTooSoon(std::nullopt, kNow));
  EXPECT_TRUE(isRefreshTooSoon(kNow - 14min, kNow));
  EXPECT_TRUE(isRefreshTooSoon(kNow - 15min + 1us, kNow));
  EXPECT_FALSE(isRefreshTooSoon(kNow - 15min, kNow));
  // A previous run in the future holds back only until 15 minutes after it.
  EXPECT_TRUE(isRefreshTooSoon(kNow + 1h, kNow));
  EXPECT_FALSE(isRefreshTooSoon(kNow + 1h, kNow + 1h + 15min));
}

TEST(RefreshRulesTest, AProfileIsDueOnceItsOwnIntervalHasRunOut) {
  struct Case {
    std::chrono::microseconds ago;
    std::optional<std::chrono::hours> every;
    bool due;
  };
  // The interval counts as run out at exactly 6 hours. A profile without an interval is not due
  // even after 100 hours, and an update an hour in the future has an age of -1h, which is below
  // 6h.
  const std::vector<Case> cases{
      {6h - 1min, 6h, false},      {6h, 6h, true},   {30h, 6h, true},
      {100h, std::nullopt, false}, {-1h, 6h, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isProfileRefreshDue(updatedAgo(c.ago, c.every), kNow), c.due) << c.ago.count();
}

TEST(RefreshRulesTest, TheStandbyCacheIsDueUnlessTriedWithinTheHourOrCachedWithinTheDay) {
  struct Case {
    Maybe cachedAt;
    Maybe attemptedAt;
    bool due;
  };
  // Both limits must have passed. A cache 48 hours old still waits if the last attempt was 30
  // minutes ago, and an attempt 2 hours ago does not help while the cache is 23 hours old. Exactly
  // 24 hours and exactly 1 hour count as passed.
  const std::vector<Case> cases{
      {std::nullopt, std::nullopt, true},
      {std::nullopt, kNow - 30min, false},
      {kNow - 48h, kNow - 30min, false},
      {kNow - 23h, kNow - 2h, false},
      {kNow - 25h, kNow - 2h, true},
      {kNow - 24h, kNow - 1h, true},
      // Times in the future hold nothing back.
      {kNow + 1h, kNow + 1h, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(isStandbyCacheDue(cases[i].cachedAt, cases[i].attemptedAt, kNow), cases[i].due)
        << "case " << i;
}

TEST(HubRulesTest, OnlyTheFlipsOfTheLast24HoursCount) {
  // The window excludes its old end and includes now: the flip exactly 24 hours ago drops out, the
  // one a second later stays. Unreadable text and times after now are skipped without failing the
  // rest, and the stored order is kept.
  const std::vector<std::string> stored{
      storedTimeText(kNow - 24h), storedTimeText(kNow - 24h + 1s), "not a time",
      storedTimeText(kNow - 1h),  storedTimeText(kNow + 1min),     storedTimeText(kNow)};
  EXPECT_EQ(flipsInWindow(stored, kNow),
            (std::vector<TimePoint>{kNow - 24h + 1s, kNow - 1h, kNow}));
}

// The last argument is the number of switches already counted, so 3 still permits a fourth and 4
// refuses the fifth. Each later line changes one other condition with the count at 0, showing that
// it refuses the switch by itself.
TEST(HubRulesTest, TheFifthSwitchWithin24HoursIsRefused) {
  EXPECT_TRUE(failoverAvailable(ConfigSlot::primary, HubTier::primary, true, 3));
  EXPECT_FALSE(failoverAvailable(ConfigSlot::primary, HubTier::primary, true, 4));
  EXPECT_FALSE(failoverAvailable(ConfigSlot::standby, HubTier::primary, true, 0));
  EXPECT_FALSE(failoverAvailable(ConfigSlot::primary, HubTier::standby, true, 0));
  EXPECT_FALSE(failoverAvailable(ConfigSlot::primary, HubTier::primary, false, 0));
}

// A start time in the future counts as over for both, unlike in isRefreshTooSoon, so a clock that
// was set back cannot prolong a back-off or a lease.
TEST(HubRulesTest, TheBackOffLastsAnHourAndTheLease12Hours) {
  EXPECT_TRUE(isOutsideBackoff(std::nullopt, kNow));
  EXPECT_FALSE(isOutsideBackoff(kNow - 59min, kNow));
  EXPECT_TRUE(isOutsideBackoff(kNow - 60min, kNow));
  EXPECT_TRUE(isOutsideBackoff(kNow + 1min, kNow));

  EXPECT_TRUE(isStandbyLeaseOver(std::nullopt, kNow));
  EXPECT_FALSE(isStandbyLeaseOver(kNow - 12h + 1s, kNow));
  EXPECT_TRUE(isStandbyLeaseOver(kNow - 12h, kNow));
  EXPECT_TRUE(isStandbyLeaseOver(kNow + 1s, kNow));
}

TEST(HubRulesTest, ThePrimaryChangedOnlyUnderTheSameServedTier) {
  EXPECT_TRUE(primaryHubChanged("a", HubTier::primary, "b", HubTier::primary));
  EXPECT_FALSE(primaryHubChanged("a", HubTier::primary, "a", HubTier::primary));
  EXPECT_FALSE(primaryHubChanged("a", HubTier::primary, "b", HubTier::standby));
  // A missing fingerprint on either side gives nothing to compare, so it is not reported as a
  // change.
  EXPECT_FALSE(primaryHubChanged(std::nullopt, HubTier::primary, "b", HubTier::primary));
  EXPECT_FALSE(primaryHubChanged("a", HubTier::primary, std::nullopt, HubTier::primary));
}

// Out-of-range input is pulled into the range as well: -7 counts as 0 and goes up to 1, and 2 less
// 3 stops at 0. A negative amount to take off is ignored, so it cannot raise the counter.
TEST(HubRulesTest, CountersStayBetween0And255) {
  EXPECT_EQ(countedUp(0), 1);
  EXPECT_EQ(countedUp(-7), 1);
  EXPECT_EQ(countedUp(254), 255);
  EXPECT_EQ(countedUp(255), 255);
  EXPECT_EQ(countedDown(5, 3), 2);
  EXPECT_EQ(countedDown(2, 3), 0);
  EXPECT_EQ(countedDown(-1, 3), 0);
  EXPECT_EQ(countedDown(4, -2), 4);
}

TEST(AccountAnswerRulesTest, TemporaryAnswersAndVerdictsAreToldApart) {
  // A retry time alone makes the failure temporary; the code X needs no special meaning.
  const ProfileFailure waitFor = ProfileAccountUnavailable{.code = "X", .retryAfter = 120s};
  const ProfileFailure unavailable = ProfileAccountUnavailable{.code = "SUBSCRIPTION_UNAVAILABLE"};
  const ProfileFailure suspended = ProfileAccountUnavailable{.code = "ACCOUNT_SUSPENDED"};
  const ProfileFailure expired = ProfileSubscriptionExpired{};
  const ProfileFailure other = ProfileInvalidUrl{};
  EXPECT_TRUE(isTemporaryAccountFailure(waitFor));
  EXPECT_TRUE(isTemporaryAccountFailure(unavailable));
  EXPECT_FALSE(isTemporaryAccountFailure(suspended));
  EXPECT_FALSE(isAccountVerdict(waitFor));
  EXPECT_TRUE(isAccountVerdict(suspended));
  EXPECT_TRUE(isAccountVerdict(expired));
  EXPECT_FALSE(isAccountVerdict(other));
  EXPECT_FALSE(isTemporaryAccountFailure(other));
}

// The result is the larger of the requested wait and a floor, and the second argument picks the
// floor. A wait of 120s therefore stands against 30 seconds but is raised to 15 minutes against
// the other.
TEST(AccountAnswerRulesTest, TheHoldBackHasAFloorOf30SecondsThen15Minutes) {
  EXPECT_EQ(temporaryHoldBack(std::nullopt, true), 30s);
  EXPECT_EQ(temporaryHoldBack(120s, true), 120s);
  EXPECT_EQ(temporaryHoldBack(10s, true), 30s);
  EXPECT_EQ(temporaryHoldBack(std::nullopt, false), 15min);
  EXPECT_EQ(temporaryHoldBack(120s, false), 15min);
  EXPECT_EQ(temporaryHoldBack(2h, false), 2h);
}

// nextAccountState returns nullopt when the stored state should stay as it is, so a caller must
// not read that as a cleared state.
TEST(AccountAnswerRulesTest, AVerdictKeepsTheTimeItWasFirstSeen) {
  const account::UtcTime earlier = kNow - 3h;
  const AccountExpiry plan{.paymentProvider = "stripe"};
  const ProfileFailure expired = ProfileSubscriptionExpired{.details = plan};
  const ProfileFailure suspended = ProfileAccountUnavailable{.code = "ACCOUNT_SUSPENDED"};

  EXPECT_EQ(nextAccountState(expired, account::AccountActive{}, kNow),
            account::AccountState(account::AccountExpired{.details = plan, .since = kNow}));
  // The same verdict again changes nothing.
  EXPECT_EQ(
      nextAccountState(expired, account::AccountExpired{.details = plan, .since = earlier}, kNow),
      std::nullopt);
  // New plan details keep the first time.
  EXPECT_EQ(nextAccountState(expired, account::AccountExpired{.since = earlier}, kNow),
            account::AccountState(account::AccountExpired{.details = plan, .since = earlier}));
  EXPECT_EQ(nextAccountState(
                suspended,
                account::AccountUnavailable{.code = "ACCOUNT_SUSPENDED", .since = earlier}, kNow),
            std::nullopt);
  // A different code is a new verdict and starts its own time, whereas changed plan details under
  // the same verdict do not.
  EXPECT_EQ(
      nextAccountState(
          suspended, account::AccountUnavailable{.code = "ACCOUNT_CLOSED", .since = earlier}, kNow),
      account::AccountState(
          account::AccountUnavailable{.code = "ACCOUNT_SUSPENDED", .since = kNow}));
  // Temporary and unrelated failures say nothing lasting about the account, so the active state
  // stays.
  EXPECT_EQ(nextAccountState(ProfileAccountUnavailable{.code = "SUBSCRIPTION_UNAVAILABLE"},
                             account::AccountActive{}, kNow),
            std::nullopt);
  EXPECT_EQ(nextAccountState(ProfileInvalidUrl{}, account::AccountActive{}, kNow), std::nullopt);
}

// Both inputs reduce to the same list, a.example and b.example: repeats, blank names and outbounds
// without a server drop out, and the order is evened out before hashing. The result keeps 32 of
// the 64 hex digits of a SHA-256.
TEST(HubFingerprintTest, TheSameServersInAnyOrderGiveTheSameFingerprint) {
  const auto a = hubFingerprint(R"({"outbounds": [{"server": "b.example"}, {"server": "a.example"},
                                                  {"server": "a.example"}, {"type": "direct"}]})");
  const auto b = hubFingerprint(R"({"outbounds": [{"server": "a.example"}, {"server": " "},
                                                  {"server": "b.example"}]})");
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->size(), 32u);
  // SHA-256 of "a.example\nb.example".
  EXPECT_EQ(*a, "2a191a2b08b137ec8a456ced0dd26434");
  EXPECT_NE(a, hubFingerprint(R"({"outbounds": [{"server": "a.example"}]})"));
}

// Wrong types and text that is not JSON give nullopt as well, not an exception and not the hash of
// an empty list, which would make all such configurations look like one hub.
TEST(HubFingerprintTest, AConfigurationWithoutServersHasNone) {
  for (const std::string text :
       {R"({"outbounds": [{"type": "direct"}, {"server": ""}, {"server": 7}]})",
        R"({"outbounds": {}})", R"([])", "not json", R"({"other": []})"})
    EXPECT_EQ(hubFingerprint(text), std::nullopt) << text;
}

}  // namespace
}  // namespace vesk::profiles
