// The connection state machine end to end: the real stand-in core, the real profile store and the
// real preference store.
#include "account/verdict/account_state_notifier.h"
#include "connection_world.h"
#include "core/service/core_restart_signal.h"
#include "core/state/service_running.h"
#include "core_test_support.h"
#include "keyring_support.h"
#include "profiles/data/profile_providers.h"

namespace vesk::core::testing {
namespace {

using vesk::testing::await;
using vesk::testing::spinFor;
using vesk::testing::spinUntil;

constexpr char kNotifier[] = "ConnectionNotifier";

class ConnectionNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override { VESK_REQUIRE_PRIVATE_KEYRING(); }
};

TEST_F(ConnectionNotifierTest, TogglesConnectFromDisconnectedAndDisconnectFromConnected) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true);
  world.setUpCore();
  EXPECT_FALSE(world.container().read(serviceRunningProvider));

  world.connect();
  EXPECT_TRUE(world.container().read(serviceRunningProvider));
  EXPECT_EQ(world.boolPreference("started_by_user"), true);
  EXPECT_TRUE(world.logged(kNotifier, "connection status: CONNECTING"));
  EXPECT_TRUE(world.logged(kNotifier, "connection status: CONNECTED"));
  EXPECT_TRUE(world.logged("ConnectionRepository", "setting up tunnel"));
  // The tier the core now runs on is recorded with every start.
  EXPECT_EQ(world.preference("hub_tier_applied"), "primary");

  await(world.notifier()->toggleConnection());
  ASSERT_TRUE(world.waitForDisconnected());
  EXPECT_EQ(world.boolPreference("started_by_user"), false);
  EXPECT_TRUE(world.logged(kNotifier, "connection status: DISCONNECTED"));
  EXPECT_FALSE(world.container().read(serviceRunningProvider));
  // A cue for the connect, one for connected and one for the disconnect.
  EXPECT_EQ(world.cues,
            (std::vector<ConnectionCue>{ConnectionCue::connect, ConnectionCue::connected,
                                        ConnectionCue::disconnect}));
  EXPECT_TRUE(world.dialogs.empty());

  // The set-up is done once per repository.
  world.connect();
  EXPECT_EQ(world.count("ConnectionRepository", "setting up tunnel"), 1);
}

TEST_F(ConnectionNotifierTest, FromTheErrorStateBeforeAnySetUpAToggleSetsUpAndConnects) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true);
  // No core yet: the status cannot be followed, which is the error state.
  ASSERT_TRUE(spinUntil([&] { return world.state().hasError(); }));
  world.hapticsOn = false;
  world.connect();
  EXPECT_TRUE(world.cues.empty());
}

TEST_F(ConnectionNotifierTest, AToggleWhileLoadingDoesNothingAndLogsNothing) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true);
  world.setUpCore();
  // Every start attempt reopens the state; until the status arrives again it is loading.
  world.container().notifier(coreRestartSignalProvider)->increment();
  world.container().read(connectionNotifierProvider);
  ASSERT_TRUE(world.state().isLoading());
  world.log.clear();
  await(world.notifier()->toggleConnection());
  EXPECT_EQ(world.log.count(kNotifier), 0);
  EXPECT_FALSE(world.logged("ConnectionRepository", "setting up tunnel"));
  EXPECT_FALSE(world.boolPreference("started_by_user").has_value());
}

TEST_F(ConnectionNotifierTest, WhileConnectingAToggleIsDebouncedAndASecondConnectIsDropped) {
  ScenarioFile scenario(R"({"calls": {"Start": {"1": {"delayMs": 1500}}}})");
  ConnectionWorld world;
  world.storeProfile("home", "Home", true);
  world.setUpCore();
  auto notifier = world.notifier();
  std::optional<foundation::Unit> firstDone;
  auto first = [](std::shared_ptr<ConnectionNotifier> n,
                  std::optional<foundation::Unit>& done) -> QCoro::Task<void> {
    co_await n->toggleConnection();
    done = foundation::Unit{};
  };
  first(notifier, firstDone);
  ASSERT_TRUE(spinUntil([&] { return notifier->busy(); }));
  // A second connect while the first runs is dropped by the busy guard.
  await(notifier->connectWithActiveProfile());
  EXPECT_TRUE(world.logged(
      kNotifier, "connect called while another connect/disconnect is still running, ignoring"));
  // Once the core says it is starting, a toggle only logs.
  ASSERT_TRUE(world.waitForStatus(ConnectionConnecting{}));
  await(notifier->toggleConnection());
  EXPECT_TRUE(world.logged(kNotifier, "switching status, debounce"));

  ASSERT_TRUE(spinUntil([&] { return firstDone.has_value(); }));
  ASSERT_TRUE(world.waitForConnected());
  EXPECT_FALSE(notifier->busy());
}

TEST_F(ConnectionNotifierTest, WhileDisconnectingAToggleIsDebounced) {
  ScenarioFile scenario(R"({"calls": {"Stop": {"1": {"delayMs": 1000}}}})");
  ConnectionWorld world;
  world.storeProfile("home", "Home", true);
  world.setUpCore();
  world.connect();
  auto notifier = world.notifier();
  auto stop = [](std::shared_ptr<ConnectionNotifier> n) -> QCoro::Task<void> {
    co_await n->toggleConnection();
  };
  stop(notifier);
  // The core reports stopping before it answers the stop.
  world.core()->publishStatus(CoreStopping{});
  ASSERT_TRUE(world.waitForStatus(ConnectionDisconnecting{}));
  await(notifier->toggleConnection());
  EXPECT_TRUE(world.logged(kNotifier, "switching status, debounce"));
  ASSERT_TRUE(world.waitForDisconnected());
}

TEST_F(ConnectionNotifierTest, AnAccountVerdictOnFileRefusesTheToggle) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true);
  world.setUpCore();
  world.container()
      .notifier(account::accountStateNotifierProvider)
      ->setState(account::AccountUnavailable{"ACCOUNT_SUSPENDED", account::UtcTime{}});
  await(world.notifier()->toggleConnection());
  EXPECT_TRUE(world.logged(kNotifier, "account verdict on file; not connecting"));
  EXPECT_FALSE(world.boolPreference("started_by_user").has_value());
  EXPECT_TRUE(world.cues.empty());
  spinFor(100ms);
  EXPECT_EQ(world.status(), ConnectionStatus(ConnectionDisconnected{}));
  // The failover's connect onto a slot is refused the same way.
  auto profile = await(world.container().future(profiles::activeProfileProvider));
  EXPECT_FALSE(await(world.notifier()->connectOntoSlot(*profile)));
}

TEST_F(ConnectionNotifierTest, WithoutAnActiveProfileNothingConnects) {
  ConnectionWorld world;
  world.setUpCore();
  world.awaitActiveProfile(std::nullopt);
  await(world.notifier()->toggleConnection());
  EXPECT_TRUE(world.logged(kNotifier, "no active profile, not connecting"));
  spinFor(100ms);
  EXPECT_EQ(world.status(), ConnectionStatus(ConnectionDisconnected{}));
  EXPECT_TRUE(world.dialogs.empty());
}

}  // namespace
}  // namespace vesk::core::testing
