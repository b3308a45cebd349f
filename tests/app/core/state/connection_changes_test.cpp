// What moves a running connection: another profile, a hub tier change, new options, abort,
// and the failover's calls.
#include <algorithm>
#include <vector>

#include "connection_world.h"
#include "core/config/config_option_preferences.h"
#include "core/service/core_restart_signal.h"
#include "core/state/config_option_notifier.h"
#include "core/state/connection_preferences.h"
#include "core/state/hub_tier_switch.h"
#include "core/state/service_running.h"
#include "core_test_support.h"
#include "keyring_support.h"
#include "profiles/data/profile_providers.h"

namespace vesk::core::testing {
namespace {

using profiles::HubTier;
using vesk::testing::await;
using vesk::testing::spinFor;
using vesk::testing::spinUntil;

// Starts connections in a ConnectionWorld, changes one thing under them and reads from the log,
// the preferences and the connection state what the notifiers did. Changes to the profile, the hub
// tier or the options reach a running connection as a restart or as a stop and start, and do
// nothing while it is down. A restart begins and ends in the connected state, so the tests
// recognise it by the order of log lines. Several tests clear the log between steps so that older
// lines cannot satisfy a later check. Two tables check the time rules for changing hubs.
constexpr char kNotifier[] = "ConnectionNotifier";

// Waits until the core was restarted and the connection is up again.
bool restarted(ConnectionWorld& world) {
  // The status line "CONNECTED" must come after "DISCONNECTING": the state read alone can still
  // be the one from before the restart.
  const auto connectedAgain = [&] {
    // Once set, this stays set for the rest of the scan, so any CONNECTED after the first
    // DISCONNECTING counts. A finished restart still in the log would satisfy the wait at once, so
    // clear the log before waiting for another one.
    bool disconnecting = false;
    for (const auto& record : world.log.records()) {
      if (record.loggerName != "ConnectionNotifier") continue;
      if (record.message == "connection status: DISCONNECTING") disconnecting = true;
      if (disconnecting && record.message == "connection status: CONNECTED") return true;
    }
    return false;
  };
  return spinUntil([&] {
    // Three signs are needed together: the core service reported a restart, the status lines came
    // in the right order, and the state is connected now.
    return world.logged("CoreService", "restarting") && connectedAgain() &&
           world.status() == ConnectionStatus(ConnectionConnected{});
  });
}

// A listener of the options watcher that records each loaded value: true tells the shell that
// the connection restarts for new options.
auto reconnectSignals(std::vector<bool>& seen) {
  // Holds a reference to the caller's vector, so the vector has to outlive the subscription. The
  // tests declare it before the watcher, which is therefore destroyed first.
  return [&seen](const foundation::AsyncValue<bool>*, const foundation::AsyncValue<bool>& next) {
    // A value that is reloading can still carry its previous content. Skipping it keeps an old
    // true from being counted twice.
    if (next.hasValue() && !next.isLoading() && !next.hasError())
      seen.push_back(*next.valueOrNone());
  };
}

// Builds the header text stored with a profile: tierHeaders("primary") gives
// {"subscription-hub-tier":"primary"}. The tier is pasted in unescaped, so it must not contain
// quotes or backslashes.
std::string tierHeaders(const std::string& tier) {
  return R"({"subscription-hub-tier":")" + tier + R"("})";
}

class ConnectionChangesTest : public ::testing::Test {
 protected:
  void SetUp() override { VESK_REQUIRE_PRIVATE_KEYRING(); }
};

TEST_F(ConnectionChangesTest, AnotherActiveProfileRestartsTheCoreAndNoneStopsIt) {
  ConnectionWorld world;
  world.storeProfile("first", "First", true);
  world.setUpCore();
  world.connect();

  // Another profile becomes active in the same write that deactivates the first.
  world.storeProfile("second", "Second", true);
  ASSERT_TRUE(restarted(world));
  EXPECT_TRUE(world.logged(kNotifier, "active profile changed, reconnecting"));
  // The restart must not look like a stop by the user, so the stored mark stays true.
  EXPECT_EQ(world.boolPreference("started_by_user"), true);

  // A change of the same profile's fields does not reconnect.
  world.log.clear();
  world.updateProfile("second",
                      foundation::ProfileEntriesCompanion{.name = std::string("Renamed")});
  // Waits long enough for an unwanted reaction to reach the log. Without the wait, the two checks
  // below would pass before anything had a chance to happen.
  spinFor(300ms);
  EXPECT_FALSE(world.logged(kNotifier, "active profile changed, reconnecting"));
  EXPECT_FALSE(world.logged("CoreService", "restarting"));

  // Without any profile left the tunnel goes down.
  world.deleteProfile("first");
  // The first profile was already inactive, so this second deletion is the one that leaves no
  // active profile.
  world.deleteProfile("second");
  ASSERT_TRUE(world.waitForDisconnected());
  EXPECT_TRUE(world.logged(kNotifier, "no active profile, disconnecting"));
}

TEST_F(ConnectionChangesTest, AProfileChangeWhileDisconnectedDoesNothing) {
  ConnectionWorld world;
  world.storeProfile("first", "First", true);
  world.setUpCore();
  world.storeProfile("second", "Second", true);
  // The active profile really did change, so the missing reconnect is due to the connection being
  // down.
  spinFor(300ms);
  EXPECT_FALSE(world.logged(kNotifier, "active profile changed, reconnecting"));
  EXPECT_EQ(world.status(), ConnectionStatus(ConnectionDisconnected{}));
}

TEST_F(ConnectionChangesTest,
       AHubTierChangeReconnectsToStandbyAtOnceAndBackToPrimaryAfterTheDwell) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true, kDirectProfileConfig, kQuietOverride,
                     tierHeaders("primary"));
  world.setUpCore();
  world.connect();
  // A successful connect records the tier in use. Later changes are compared with this stored
  // value.
  EXPECT_EQ(world.preference("hub_tier_applied"), "primary");

  // The tier is written with a capital and spaces around it, yet the log line below shows
  // [standby], so it is trimmed and lowercased before it is compared.
  world.updateProfile("home", {.populatedHeaders = std::optional(tierHeaders(" Standby "))});
  ASSERT_TRUE(spinUntil([&] {
    return world.logged(kNotifier, "hub tier changed [primary] -> [standby], reconnecting");
  }));
  ASSERT_TRUE(restarted(world));
  EXPECT_EQ(world.preference("hub_tier_applied"), "standby");
  // The time of the switch has to be stored in a readable form, because the way back to primary is
  // measured from it.
  EXPECT_TRUE(readLocalTime(world.preference(kHubTierLastSwitchKey)).has_value());

  // Back to primary within the dwell floor: deferred.
  world.log.clear();
  // The switch to standby happened moments ago, so the way back is held up. The applied tier stays
  // standby, which keeps the difference visible for a later attempt.
  world.updateProfile("home", {.populatedHeaders = std::optional(tierHeaders("primary"))});
  ASSERT_TRUE(spinUntil([&] {
    return world.logged(
        kNotifier,
        "hub tier is now [primary], within the dwell floor; deferring to the next connect");
  }));
  spinFor(200ms);
  EXPECT_FALSE(world.logged("CoreService", "restarting"));
  EXPECT_EQ(world.preference("hub_tier_applied"), "standby");

  // Seven hours after the last switch it goes back.
  world.setPreference(kHubTierLastSwitchKey,
                      localTimeText(QDateTime::currentDateTime().addSecs(-7 * 3600)));
  // The deferred update already stored "primary", so the capitals change the stored text again
  // while the tier it stands for stays the same.
  world.updateProfile("home", {.populatedHeaders = std::optional(tierHeaders("PRIMARY"))});
  ASSERT_TRUE(spinUntil([&] {
    return world.logged(kNotifier, "hub tier changed [standby] -> [primary], reconnecting");
  }));
  // The log line announces the reconnect before it has finished, so the applied tier is waited for
  // separately.
  ASSERT_TRUE(spinUntil([&] { return world.preference("hub_tier_applied") == "primary"; }));
}

TEST_F(ConnectionChangesTest, AHubTierChangeWhileDisconnectedIsNeitherLoggedNorApplied) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true, kDirectProfileConfig, kQuietOverride,
                     tierHeaders("primary"));
  world.setUpCore();
  world.updateProfile("home", {.populatedHeaders = std::optional(tierHeaders("standby"))});
  spinFor(300ms);
  EXPECT_EQ(world.count(kNotifier, "hub tier changed [primary] -> [standby], reconnecting"), 0);
  // Nothing was applied yet, so the preference is absent rather than "primary". The profile's
  // headers alone do not set it.
  EXPECT_FALSE(world.preference("hub_tier_applied").has_value());
  // The next connect stores the tier served.
  world.connect();
  EXPECT_EQ(world.preference("hub_tier_applied"), "standby");
}

// One row for isHubSwitchDue. The hours count back from now, a negative number puts the last
// switch in the future, and no number means that no switch is on record.
struct DueCase {
  const char* name;
  HubTier applied;
  HubTier served;
  std::optional<qint64> lastSwitchHoursAgo;
  bool due;
};

void PrintTo(const DueCase& c, std::ostream* out) { *out << c.name; }

class HubSwitchDueTest : public ::testing::TestWithParam<DueCase> {};

TEST_P(HubSwitchDueTest, FollowsTheDwellFloor) {
  // One reading of the clock serves both the last switch and the comparison, so the 6 hour row
  // lies exactly on the limit and does not depend on how fast the test runs.
  const auto now = QDateTime::currentDateTime();
  std::optional<QDateTime> last;
  // 2 hours ago gives now - 7200 seconds, while -1 gives now + 3600 seconds.
  if (GetParam().lastSwitchHoursAgo) last = now.addSecs(-*GetParam().lastSwitchHoursAgo * 3600);
  EXPECT_EQ(isHubSwitchDue(GetParam().applied, GetParam().served, last, now), GetParam().due);
}

// Going to standby is due even 1 hour after a switch. Going back to primary has to wait: 2 hours
// is too early and exactly 6 is enough. With no earlier switch there is nothing to wait for, but a
// switch dated in the future counts as too recent.
INSTANTIATE_TEST_SUITE_P(
    Table, HubSwitchDueTest,
    ::testing::Values(DueCase{"SameTier", HubTier::primary, HubTier::primary, std::nullopt, false},
                      DueCase{"ToStandbyAlways", HubTier::primary, HubTier::standby, 1, true},
                      DueCase{"ToPrimaryWithin", HubTier::standby, HubTier::primary, 2, false},
                      DueCase{"ToPrimaryAfter", HubTier::standby, HubTier::primary, 6, true},
                      DueCase{"ToPrimaryNever", HubTier::standby, HubTier::primary, std::nullopt,
                              true},
                      DueCase{"ToPrimaryFuture", HubTier::standby, HubTier::primary, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionChangesTest, NewOptionsRestartTheCoreOnceAndASecondChangeWithin100MsIsIgnored) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true);
  world.setUpCore();
  std::vector<bool> signalled;
  auto watcher =
      world.container().listen(configOptionNotifierProvider, reconnectSignals(signalled));
  world.connect();
  // The watcher takes its snapshot once it sees the connection up.
  ASSERT_TRUE(world.container().read(serviceRunningProvider));
  world.container().read(configOptionNotifierProvider);
  // Drops what was recorded while connecting, so the counts below cover the option change alone.
  signalled.clear();

  auto blockAds = world.container().notifier(blockAdsPreference());
  await(blockAds->updatePreference(false));
  // Keeps the two changes apart as separate events while staying well inside the 100 ms in which
  // the second is ignored.
  spinFor(20ms);
  await(blockAds->updatePreference(true));
  ASSERT_TRUE(restarted(world));
  // A second restart would begin after the first is complete, so the test waits a little longer
  // before counting.
  spinFor(300ms);
  // An option change reconnects through the same path as a profile change and logs the same
  // message, so this line counts the restarts for new options.
  EXPECT_EQ(world.count(kNotifier, "active profile changed, reconnecting"), 1);
  // The shell is told once, and the state is false again once the connection is back.
  EXPECT_EQ(std::ranges::count(signalled, true), 1);
  ASSERT_FALSE(signalled.empty());
  EXPECT_FALSE(signalled.back());
}

TEST_F(ConnectionChangesTest, NewOptionsWhileDisconnectedDoNothing) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true);
  world.setUpCore();
  std::vector<bool> signalled;
  auto watcher =
      world.container().listen(configOptionNotifierProvider, reconnectSignals(signalled));
  await(world.container().notifier(blockAdsPreference())->updatePreference(false));
  // Gives the watcher time to react, so that the absence of a restart and of a signal means
  // something.
  spinFor(300ms);
  EXPECT_FALSE(world.logged("CoreService", "restarting"));
  EXPECT_EQ(std::ranges::count(signalled, true), 0);
  EXPECT_EQ(world.status(), ConnectionStatus(ConnectionDisconnected{}));
}

TEST_F(ConnectionChangesTest, ATunChangeStopsAndStartsAgainAndEndsConnected) {
  ConnectionWorld world;
  // The profile turned the TUN mode off; the current options have it on.
  world.storeProfile("home", "Home", true, kDirectProfileConfig,
                     R"({"mixed-port": 0, "enable-tun": false})");
  world.setUpCore();
  std::vector<bool> signalled;
  auto watcher =
      world.container().listen(configOptionNotifierProvider, reconnectSignals(signalled));
  world.connect();
  // The watcher takes its snapshot once it sees the connection up.
  ASSERT_TRUE(world.container().read(serviceRunningProvider));
  world.container().read(configOptionNotifierProvider);
  // Removes the first connect from the log. The waits and the count of "starting" below then see
  // the second start alone.
  world.log.clear();
  signalled.clear();

  // The option changed here has nothing to do with TUN. It makes the watcher compare the options,
  // and the TUN difference it finds leads to a full stop and start instead of a restart.
  await(world.container().notifier(blockAdsPreference())->updatePreference(false));
  ASSERT_TRUE(spinUntil(
      [&] { return world.logged("ConfigOptionNotifier", "tun option changed, reconnecting"); }));
  ASSERT_TRUE(spinUntil([&] { return world.logged("CoreService", "stopping"); }));
  // Stopped, then started again: not left down by a refused second toggle.
  ASSERT_TRUE(spinUntil([&] {
    return world.logged("CoreService", "starting") &&
           world.status() == ConnectionStatus(ConnectionConnected{});
  }));
  spinFor(200ms);
  // Exactly one start: a second would mean that the stop and start had been triggered twice.
  EXPECT_EQ(world.count("CoreService", "starting"), 1);
  // This message is the sign of a toggle refused because another change was still in progress. The
  // start therefore has to wait until the stop is complete.
  EXPECT_FALSE(world.logged(kNotifier, "switching status, debounce"));
  EXPECT_EQ(std::ranges::count(signalled, true), 1);
  ASSERT_FALSE(signalled.empty());
  EXPECT_FALSE(signalled.back());
}

TEST_F(ConnectionChangesTest, AbortStopsARunningTunnelAlsoWhileTheStateReloads) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true);
  world.setUpCore();
  world.connect();
  // A start attempt elsewhere reopens the state: it reloads, keeping connected.
  world.container().notifier(coreRestartSignalProvider)->increment();
  // Confirms that the state is reloading at this moment. Otherwise the abort would be tested on a
  // settled connection and prove nothing about a reload.
  ASSERT_TRUE(world.state().isLoading());
  await(world.notifier()->abortConnection());
  EXPECT_TRUE(world.logged(kNotifier, "aborting connection"));
  ASSERT_TRUE(world.waitForDisconnected());
  // Nothing to abort any more.
  world.log.clear();
  // Aborting while disconnected completes normally and does not log an abort, so callers need not
  // check the state first.
  await(world.notifier()->abortConnection());
  EXPECT_FALSE(world.logged(kNotifier, "aborting connection"));
}

TEST_F(ConnectionChangesTest, TheFailoverCallsConnectOntoASlotAndDisconnectOnlyWhenConnected) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true);
  world.setUpCore();
  // False means there was nothing to disconnect, which lets the caller tell this from a tunnel
  // that it took down itself.
  EXPECT_FALSE(await(world.notifier()->disconnectIfConnected()));
  // Dereferencing relies on the profile stored above being active. Without an active profile the
  // optional would be empty.
  auto profile = *await(world.container().future(profiles::activeProfileProvider));
  // The returned true does not replace the wait below, which checks that the connection really
  // comes up.
  EXPECT_TRUE(await(world.notifier()->connectOntoSlot(profile)));
  ASSERT_TRUE(world.waitForConnected());
  // The failover connects without the user asking for it, so no dialog may appear.
  EXPECT_TRUE(world.dialogs.empty());
  EXPECT_TRUE(await(world.notifier()->disconnectIfConnected()));
  ASSERT_TRUE(world.waitForDisconnected());

  // The update flow reconnects only from a loaded disconnected state.
  await(world.notifier()->reconnectIfDisconnected());
  ASSERT_TRUE(world.waitForConnected());
}

// One row for a connect that begins on the standby hub. No number leaves the start time of the
// standby period unset, and a negative one puts it in the future.
struct StandbyCase {
  const char* name;
  std::optional<qint64> sinceMinutesAgo;
  bool retriesPrimary;
};

void PrintTo(const StandbyCase& c, std::ostream* out) { *out << c.name; }

// Takes SetUp from the fixture above. That fixture is already a GoogleTest test class, so the
// parameter is added through WithParamInterface instead of TestWithParam.
class StandbyRetryTest : public ConnectionChangesTest,
                         public ::testing::WithParamInterface<StandbyCase> {};

TEST_P(StandbyRetryTest, AUserConnectOnTheStandbyHubGoesBackToThePrimaryAfter15Minutes) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true);
  // The profile needs a configuration of its own for the standby slot, or the rows that stay on
  // standby would have nothing to connect with.
  const auto stored = await(world.profiles().storeStandbyConfig("home", kDirectProfileConfig));
  ASSERT_TRUE(stored.has_value());
  world.setUpCore();
  // The slot and its start time are set before connecting, because the choice between the hubs is
  // made during the connect.
  world.setPreference("active_config_slot", "standby");
  if (GetParam().sinceMinutesAgo)
    world.setPreference(
        kHubStandbySinceKey,
        localTimeText(QDateTime::currentDateTime().addSecs(-*GetParam().sinceMinutesAgo * 60)));
  world.connect();
  EXPECT_EQ(world.logged(kNotifier,
                         "user-initiated connect while on the standby hub; retrying the primary"),
            GetParam().retriesPrimary);
  // Going back to the primary removes the stored slot, so an absent value stands for the primary.
  // Staying on standby keeps it for the next connect.
  EXPECT_EQ(world.preference("active_config_slot").has_value(), !GetParam().retriesPrimary);
  // The start time is removed together with the slot. When the standby hub is kept, it remains if
  // there was one: present after 5 minutes, absent in the row without a time.
  EXPECT_EQ(world.preference(kHubStandbySinceKey).has_value(),
            !GetParam().retriesPrimary && GetParam().sinceMinutesAgo.has_value());
}

// 20 minutes is past the limit and 5 is not. A start time in the future leads to a retry, and a
// missing one does not, the opposite of how isHubSwitchDue treats those two cases.
INSTANTIATE_TEST_SUITE_P(Table, StandbyRetryTest,
                         ::testing::Values(StandbyCase{"TwentyMinutes", 20, true},
                                           StandbyCase{"FiveMinutes", 5, false},
                                           StandbyCase{"InTheFuture", -30, true},
                                           StandbyCase{"NoTime", std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::core::testing
