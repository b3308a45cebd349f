// Every way a connect fails, end to end: what the state shows, the dialog and the bookkeeping.
#include <QFile>

#include "connection_world.h"
#include "core/grpc/core_client.h"
#include "core/state/service_running.h"
#include "core_test_support.h"
#include "keyring_support.h"
#include "profiles/config/profile_path_resolver.h"
#include "profiles/data/profile_providers.h"

namespace vesk::core::testing {
namespace {

using vesk::testing::await;
using vesk::testing::spinFor;
using vesk::testing::spinUntil;

// One row of the table below. The expected failure and the expected dialog are separate fields
// because the dialog adds a title to the failure's text: a refused VPN permission is shown as
// "Missing VPN permission" with the failure's message as its body. A row whose connect stops
// before the start has to set started to false, since that flag picks both the state check and the
// log check.
struct FailureCase {
  std::string name;
  std::string scenario;                 // the core's script, "" for none
  std::optional<std::string> override;  // the profile's override of the options
  bool removeConfig = false;            // the sealed configuration is gone
  ConnectionFailure failure;            // what the connect fails with
  ShownDialog dialog;                   // what the failure dialog shows
  bool started = true;                  // whether the core was asked to start
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase. A failing row is then printed by its name and not as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// Serves the table-driven test and the single tests alike. A TEST_F on this fixture has no
// parameter, so GetParam() may be called in the TEST_P body only.
class ConnectionFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  void SetUp() override { VESK_REQUIRE_PRIVATE_KEYRING(); }
};

// Each row makes one toggle fail and then checks the state, the dialog, the stored flag and the
// log together, so a new kind of failure needs only a new row.
TEST_P(ConnectionFailureTest, FailsWithItsFailureShowsItOnceAndClearsStartedByUser) {
  const auto& c = GetParam();
  // Declared ahead of the world so that the script is in place before the core is set up and is
  // destroyed after the world.
  std::optional<ScenarioFile> scenario;
  if (!c.scenario.empty()) scenario.emplace(c.scenario);
  ConnectionWorld world;
  world.storeProfile("home", "Home", true, kDirectProfileConfig, c.override);
  // The profile is stored and active by now, so the connect finds its row and fails only when it
  // needs the configuration itself.
  if (c.removeConfig) ASSERT_TRUE(QFile::remove(world.profiles().paths().sealedConfigFile("home")));
  world.setUpCore();

  await(world.notifier()->toggleConnection());
  ASSERT_TRUE(spinUntil([&] { return !world.dialogs.empty(); }));
  // Keeps the event loop turning after the first dialog. Without this, a second dialog arriving a
  // moment later would be missed by the size check below.
  spinFor(300ms);
  // Without a start the state keeps the failure as its error. A start attempt reopens the state on
  // the core's own status, which replaces the error: the tunnel is down either way.
  if (!c.started) {
    EXPECT_EQ(world.shownFailure(), c.failure);
  } else {
    // status() is empty both while loading and on an error, so the error is tested on its own. A
    // state that is still loading or connecting fails the check.
    const auto status = world.status();
    EXPECT_TRUE(world.state().hasError() || (status && isDisconnected(*status)))
        << foundation::textOf(status);
  }
  ASSERT_EQ(world.dialogs.size(), 1u);
  EXPECT_EQ(world.dialogs.front(), c.dialog);
  // An optional without a value does not equal false, so this also fails if the preference was
  // never written.
  EXPECT_EQ(world.boolPreference("started_by_user"), false);
  EXPECT_TRUE(world.logged("ConnectionNotifier", "error connecting"));
  EXPECT_TRUE(world.logged("ConnectionNotifier", foundation::textOf(c.failure)));
  // Compared with the flag and not just expected, so rows that fail early also prove that no start
  // was logged.
  EXPECT_EQ(world.logged("CoreService", "starting"), c.started);
  EXPECT_FALSE(world.notifier()->busy());
  // Options that did not reach the core are not the applied ones.
  if (!c.started && !c.removeConfig)
    EXPECT_FALSE(world.container().read(connectionRepositoryProvider)->lastAppliedOptions());

  // From the failure the next toggle connects again (once nothing is scripted any more).
  if (scenario) scenario->clear();
}

// The tail of each text is the scripted messageType followed by the scripted message:
// START_SERVICE and "no tun device" give "START_SERVICE no tun device". Change a script and its
// constant together.
const std::string kPermissionDenied = "failed to start core START_SERVICE VPN permission denied";
const std::string kNoTun = "failed to start core START_SERVICE no tun device";

// The first two rows script the same answer apart from its message: "VPN permission denied"
// becomes the missing permission failure, while "no tun device" becomes an unexpected one prefixed
// with "startFailed - ". Row names become test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryFailure, ConnectionFailureTest,
    ::testing::Values(
        FailureCase{.name = "VpnPermissionRefused",
                    .scenario = R"({"calls": {"Start": {"1": {"answer": {"coreState": "STOPPED",
                        "messageType": "START_SERVICE", "message": "VPN permission denied"}}}}})",
                    .override = kQuietOverride,
                    .failure = ConnectionMissingVpnPermission{kPermissionDenied},
                    .dialog = {"Missing VPN permission", kPermissionDenied}},
        FailureCase{.name = "StartRefused",
                    .scenario = R"({"calls": {"Start": {"1": {"answer": {"coreState": "STOPPED",
                        "messageType": "START_SERVICE", "message": "no tun device"}}}}})",
                    .override = kQuietOverride,
                    .failure = ConnectionUnexpected{"startFailed - " + kNoTun, std::nullopt},
                    .dialog = {"Unexpected failure", "startFailed - " + kNoTun}},
        FailureCase{
            .name = "CoreGoneAtStart",
            .scenario = R"({"calls": {"Start": {"1": {"status": {"code": 14,
                        "message": "connection refused"}}}}})",
            .override = kQuietOverride,
            .failure = ConnectionUnexpected{"background core is not started yet!", std::nullopt},
            .dialog = {"Unexpected failure", "background core is not started yet!"}},
        FailureCase{
            .name = "OptionsRefusedByTheCore",
            .scenario = R"({"calls": {"ChangeNimbrelSettings": {"*": {"answer": {
                        "coreState": "STOPPED", "messageType": "ERROR_PARSING_CONFIG",
                        "message": "bad options"}}}}})",
            .override = kQuietOverride,
            .failure = ConnectionUnexpected{"ERROR_PARSING_CONFIG bad options", std::nullopt},
            .dialog = {"Unexpected failure", "ERROR_PARSING_CONFIG bad options"},
            .started = false},
        FailureCase{
            .name = "NoStoredConfiguration",
            .override = kQuietOverride,
            .removeConfig = true,
            .failure =
                ConnectionUnexpected{
                    "stored configuration is unavailable; refresh the subscription", std::nullopt},
            .dialog = {"Unexpected failure",
                       "stored configuration is unavailable; refresh the subscription"},
            .started = false}),
    [](const auto& info) { return info.param.name; });

TEST_F(ConnectionFailureTest, AnOverrideTheOptionsCannotTakeFailsBeforeAnythingReachesTheCore) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true, kDirectProfileConfig, R"({"mtu": "many"})");
  world.setUpCore();
  await(world.notifier()->toggleConnection());
  // Nothing is started here, so the failure stays in the state as its error and can be waited for
  // directly.
  ASSERT_TRUE(spinUntil([&] { return world.shownFailure().has_value(); }));
  const auto failure = *world.shownFailure();
  // Has to be an ASSERT, because std::get on the next line throws if the variant holds another
  // failure.
  ASSERT_TRUE(std::holds_alternative<ConnectionInvalidConfigOption>(failure))
      << foundation::textOf(failure);
  EXPECT_TRUE(std::get<ConnectionInvalidConfigOption>(failure).configOptionFailure.has_value());
  // Neither log line may appear: the override is turned down before the options are sent, and so
  // before a start.
  EXPECT_FALSE(world.logged("CoreService", "changing options"));
  EXPECT_FALSE(world.logged("CoreService", "starting"));
  ASSERT_EQ(world.dialogs.size(), 1u);
  EXPECT_EQ(world.dialogs.front().title, "Unexpected error");
}

// The script covers only the first Start, so it can stay in place: the second toggle's Start is
// outside it and succeeds.
TEST_F(ConnectionFailureTest, AFailedConnectLeavesAToggleThatConnectsAgain) {
  ScenarioFile scenario(R"({"calls": {"Start": {"1": {"answer": {"coreState": "STOPPED",
      "messageType": "START_SERVICE", "message": "no tun device"}}}}})");
  ConnectionWorld world;
  world.storeProfile("home", "Home", true);
  world.setUpCore();
  await(world.notifier()->toggleConnection());
  ASSERT_TRUE(spinUntil([&] { return !world.dialogs.empty(); }));
  // A start attempt reopens the state, and a toggle does nothing while the state is loading. The
  // pause lets it settle so that the next toggle counts.
  spinFor(300ms);
  world.connect();
  EXPECT_EQ(world.dialogs.size(), 1u);
}

// Here the failure comes through the core's status and not from a connect call, so the flag is
// cleared but no dialog opens.
TEST_F(ConnectionFailureTest, AFailureTheCoreReportsClearsStartedByUserWithoutADialog) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true);
  world.setUpCore();
  world.connect();
  // Shows the flag was set first, so the false awaited below is a real change.
  EXPECT_EQ(world.boolPreference("started_by_user"), true);
  world.core()->publishStatus(CoreStopped{CoreAlert::requestVPNPermission, "needs the VPN"});
  ASSERT_TRUE(
      world.waitForStatus(ConnectionDisconnected{ConnectionMissingVpnPermission{"needs the VPN"}}));
  EXPECT_TRUE(world.logged("ConnectionNotifier",
                           "connection status: CONNECTION FAILURE: "
                           "ConnectionFailure.missingVpnPermission(message: needs the VPN)"));
  // Polled, since the preference may be written after the new status can already be seen.
  ASSERT_TRUE(spinUntil([&] { return world.boolPreference("started_by_user") == false; }));
  EXPECT_TRUE(world.dialogs.empty());
}

// The core going away at any point leaves the connection down with a failure.
TEST_F(ConnectionFailureTest, TheCoreGoingAwayWhileConnectedLeavesItDisconnectedWithAFailure) {
  // The shutdown is tied to a call that the test makes itself, so connect() can finish first and
  // the core goes down at a known moment.
  ScenarioFile scenario(R"({"calls": {"SelectOutbound": {"*": {"shutdown": true}}}})");
  ConnectionWorld world;
  world.storeProfile("home", "Home", true);
  world.setUpCore();
  world.connect();
  ncore::SelectOutboundRequest crash;
  // The core quits in place of answering, so the pending call has to end in an exception. The
  // request's content does not matter.
  EXPECT_THROW(await(world.core()->clientHolder().background()->selectOutbound(crash)),
               std::exception);
  // A normal stop is also disconnected but carries no failure, so both conditions are needed to
  // tell the two apart.
  ASSERT_TRUE(spinUntil([&] {
    const auto status = world.status();
    return status && isDisconnected(*status) && world.shownFailure().has_value();
  })) << foundation::textOf(world.status());
  const auto failure = *world.shownFailure();
  ASSERT_TRUE(std::holds_alternative<ConnectionUnexpected>(failure));
  // Only the fixed beginning is compared; the detail after it is left open.
  EXPECT_TRUE(std::get<ConnectionUnexpected>(failure).error->starts_with(
      "startService - the core stopped answering: "));
  EXPECT_FALSE(world.container().read(serviceRunningProvider));
}

TEST_F(ConnectionFailureTest, TheCoreGoingAwayWhileConnectingNeverLeavesItConnecting) {
  // The delay holds the first Start open for 300 ms before the core goes, so the loss falls in the
  // middle of connecting.
  ScenarioFile scenario(R"({"calls": {"Start": {"1": {"delayMs": 300, "shutdown": true}}}})");
  ConnectionWorld world;
  world.storeProfile("home", "Home", true);
  world.setUpCore();
  await(world.notifier()->toggleConnection());
  // Either outcome is accepted, a disconnected status or an error, because both mean that
  // connecting has ended.
  ASSERT_TRUE(spinUntil([&] {
    const auto status = world.status();
    return (status && isDisconnected(*status)) || world.state().hasError();
  }));
  // Gives late events time to arrive, so the check below would catch a state that fell back to
  // connecting.
  spinFor(300ms);
  const auto status = world.status();
  EXPECT_TRUE(!status || isDisconnected(*status)) << foundation::textOf(status);
  // The failed start was shown.
  ASSERT_EQ(world.dialogs.size(), 1u);
  EXPECT_EQ(world.dialogs.front().title, "Unexpected failure");
  EXPECT_FALSE(world.notifier()->busy());
}

}  // namespace
}  // namespace vesk::core::testing
