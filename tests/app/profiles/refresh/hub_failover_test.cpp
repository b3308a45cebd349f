// The hub watch and failover end to end: the stand-in subscription server serves a primary and a
// standby hub whose locations are its own listeners, the stand-in core runs the tunnel with its
// local proxy, and the primary hub dies by closing its listeners.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>

#include "async/unhandled_errors.h"
#include "core/config/config_option_repository.h"
#include "core/outbounds/live_proxy_group.h"
#include "core/outbounds/proxy_repository.h"
#include "core/service/core_restart_signal.h"
#include "core/state/connection_notifier.h"
#include "core/state/service_running.h"
#include "http/app_http_client.h"
#include "loopback_port.h"
#include "profiles/config/config_slot.h"
#include "profiles/refresh/ip_routing_watch.h"
#include "refresh_test_support.h"

namespace vesk::profiles {
namespace {

using namespace std::chrono_literals;
using test::Json;
using vesk::testing::await;
using vesk::testing::spinUntil;

constexpr char kHolder[] = "ForegroundProfilesUpdateNotifier";

// A loopback port free now and below the system's range of source ports, so no connection of the
// test takes it before the core's local proxy listens there.
int freeListeningPort() {
  std::mt19937 draw(std::random_device{}());
  std::uniform_int_distribution<int> ports(20000, 32000);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int port = ports(draw);
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) return port;
  }
  return vesk::testing::freeLoopbackPort();
}
constexpr char kConnection[] = "ConnectionNotifier";

// Stands for the IP-routing alert: up or down, as the test says.
class AlertSwitch : public foundation::Notifier<bool> {
 public:
  bool build() override { return true; }
  void set(bool up) { setState(up); }
};
foundation::NotifierProvider<AlertSwitch> alertSwitchProvider("alertSwitchProvider");

class HubFailoverTest : public test::RefreshTest {
 protected:
  void TearDown() override {
    if (world_) {
      if (const auto core = world_->container().read(core::veskCoreServiceProvider))
        static_cast<void>(await(core->stopCore()));
    }
    RefreshTest::TearDown();
    if (!coreScenario_.isEmpty()) {
      QFile::remove(coreScenario_);
      qunsetenv("VESK_CORE_SCENARIO");
    }
  }

  // The subscription of the primary hub (locations on the listeners "p1" and "p2", or on their
  // ports with nothing listening once it is down) and of the standby hub ("s1", "s2", reached as
  // "localhost", so the two hubs have other servers). `answers` replaces the primary's script;
  // `servedTier` is the tier its answers name.
  Json scenario(bool primaryUp, std::optional<Json> answers = std::nullopt,
                const std::string& servedTier = "primary") const {
    Json listeners = Json::object();
    const auto portOf = [&](const std::string& name) {
      const auto known = ports_.find(name);
      return known == ports_.end() ? 0 : known->second;
    };
    for (const auto* name : {"s1", "s2"}) listeners[name] = portOf(name);
    if (primaryUp)
      for (const auto* name : {"p1", "p2"}) listeners[name] = portOf(name);
    Json primaryLocations = Json::array();
    for (const auto& [name, tag] : {std::pair{"p1", "Paris"}, std::pair{"p2", "Rome"}}) {
      Json location{{"tag", tag}, {"server", "127.0.0.1"}};
      if (primaryUp)
        location["listener"] = name;
      else
        location["port"] = portOf(name);
      primaryLocations.push_back(location);
    }
    Json standbyLocations = Json::array();
    for (const auto& [name, tag] : {std::pair{"s1", "Oslo"}, std::pair{"s2", "Lima"}})
      standbyLocations.push_back(Json{{"tag", tag}, {"server", "localhost"}, {"listener", name}});
    const Json primary{{"locations", primaryLocations},
                       {"headers",
                        {{"profile-title", "Main"},
                         {"profile-update-interval", "1"},
                         {"subscription-hub-tier", servedTier}}}};
    const Json standby{{"locations", standbyLocations},
                       {"headers", {{"subscription-hub-tier", "standby"}}}};
    return Json{{"listeners", listeners},
                {"subscription",
                 {{"/sub/main",
                   {{"answers", answers.value_or(Json::array({primary}))},
                    {"tiers", {{"standby", Json::array({standby})}}}}}}}};
  }

  // Scripts the stand-in core's calls (read when the core is set up).
  void scriptCore(const std::string& json) {
    coreScenario_ = QDir::temp().filePath(
        QStringLiteral("hub-failover-core-%1.json").arg(QCoreApplication::applicationPid()));
    QFile file(coreScenario_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(json));
    file.close();
    qputenv("VESK_CORE_SCENARIO", coreScenario_.toUtf8());
  }

  // The profile imported, its standby configuration cached (unless not wanted) and the tunnel up
  // on the primary hub, with the core's local proxy on a port of the test's own.
  void startConnected(bool cacheStandby = true, std::vector<foundation::Override> more = {}) {
    // The core's local proxy on a port of the test's own, which the app's client goes through.
    proxyPort_ = freeListeningPort();
    more.push_back(
        core::tunnelConfigOptionProvider.overrideWith([port = proxyPort_](foundation::Ref&) {
          core::TunnelConfigOption options;
          options.mixedPort = port;
          return options;
        }));
    // The core stamps its URL tests with the real time; the watch's clock runs behind it.
    start(scenario(true), std::move(more), 1h);
    for (const auto& [name, port] : world_->server().listeners().ports()) ports_[name] = port;
    keepHolder();
    id_ = importAndSettle("/sub/main");
    ASSERT_FALSE(id_.empty());
    if (cacheStandby) {
      await(holder()->cacheStandbyConfig(*world_->onlyProfile()), 60s);
      ASSERT_TRUE(preferences().time(kStandbyCachedAtKey).has_value());
    }
    auto& container = world_->container();
    useProxyPort(proxyPort_);
    const auto core = container.read(core::veskCoreServiceProvider);
    ASSERT_TRUE(await(core->setupCore()).has_value());
    container.notifier(core::coreRestartSignalProvider)->increment();
    ASSERT_TRUE(spinUntil(
        [&] {
          const auto state = container.read(core::connectionNotifierProvider);
          return !state.isLoading() && !state.hasError() && state.hasValue() &&
                 core::isDisconnected(*state.valueOrNone());
        },
        20s));
    await(connection()->toggleConnection(), 30s);
    ASSERT_TRUE(spinUntil([&] { return running(); }, 20s));
  }

  // The port the app's client takes for the core's local proxy.
  void useProxyPort(int port) {
    world_->container().read(foundation::httpClientProvider)->setProxyPort(port);
  }
  std::shared_ptr<core::ConnectionNotifier> connection() {
    return world_->container().notifier(core::connectionNotifierProvider);
  }
  bool running() { return world_->container().read(core::serviceRunningProvider); }
  // The servers of the locations the core runs.
  std::vector<std::string> runningServers() {
    std::vector<std::string> hosts;
    const auto groups = world_->container().read(core::activeOutboundGroupsProvider);
    if (!groups.hasValue()) return hosts;
    for (const auto& group : *groups.valueOrNone())
      for (const auto& item : group.items())
        if (!item.isgroup() && !item.host().empty()) hosts.push_back(item.host());
    return hosts;
  }
  bool runsOn(const std::string& server) {
    const auto hosts = runningServers();
    return !hosts.empty() && std::ranges::all_of(hosts, [&](const auto& h) { return h == server; });
  }
  // The subscription requests that carried the hub signal `signal`.
  std::vector<standin::LoggedRequest> reports(const std::string& signal) const {
    std::vector<standin::LoggedRequest> found;
    for (const auto& request : world_->requests("/sub/main"))
      if (header(request, "x-vesk-hub-signal") == signal) found.push_back(request);
    return found;
  }
  // Closes the primary hub's listeners and has the core test its locations again.
  void primaryDies() {
    world_->scenario(scenario(false));
    const auto repository = world_->container().read(core::proxyRepositoryProvider);
    ASSERT_TRUE(await(repository->urlTest("")).has_value());
  }
  // Lets the watch run: the window opens, 10 s later every location is re-tested.
  void watchConfirms() {
    ASSERT_TRUE(waitForLine(
        "the location in use timed out its URL test; re-testing every location in 10s before "
        "deciding"));
    pass(10s, 10s);
    ASSERT_TRUE(waitForLine("still timed out after 10s; re-testing every location"));
    ASSERT_TRUE(waitForLine("fast path: verdict reached"));
  }

  std::map<std::string, int> ports_;
  int proxyPort_ = 0;
  std::string id_;
  QString coreScenario_;
};

TEST_F(HubFailoverTest, ThePrimaryHubDiesTheAppSwitchesToStandbyAndReturnsWhenItAnswersAgain) {
  startConnected();
  ASSERT_TRUE(spinUntil([&] { return runsOn("127.0.0.1"); }, 20s));
  EXPECT_EQ(linesLike("the location in use timed out"), 0);

  primaryDies();
  watchConfirms();
  ASSERT_TRUE(
      waitForLine("the location in use timed out, and so did every location's re-test 10s "
                  "later; treating the primary hub as blocked"));
  ASSERT_TRUE(waitForLine("primary hub is not carrying traffic; switching to the standby hub"));
  ASSERT_TRUE(waitForLine("the standby hub carries traffic; the primary hub was the problem"));
  ASSERT_TRUE(spinUntil([&] { return reports("unreachable").size() == 1; }, 20s));
  EXPECT_TRUE(running());
  EXPECT_TRUE(spinUntil([&] { return runsOn("localhost"); }, 20s));
  EXPECT_EQ(preferences().text(kActiveConfigSlotKey), "standby");
  EXPECT_EQ(preferences().time(kHubStandbySinceKey), clock_->now());
  EXPECT_EQ(preferences().list(kHubSlotFlipsKey).size(), 1u);
  EXPECT_TRUE(preferences().text(kHubPrimaryDigestKey).has_value());
  EXPECT_EQ(preferences().text(kHubPrimaryTierKey), "primary");

  // The standby hub answers: its results close nothing and open nothing.
  const auto windows = linesLike("the location in use timed out its URL test");
  // The primary comes back; after the 12-hour lease the next refresh returns to it.
  world_->scenario(scenario(true));
  pass(11h, 4min);
  EXPECT_EQ(linesLike("standby lease expired"), 0);
  EXPECT_EQ(preferences().text(kActiveConfigSlotKey), "standby");
  pass(2h, 4min);
  ASSERT_TRUE(waitForLine("standby lease expired; returning to the primary hub to retest it"));
  ASSERT_TRUE(spinUntil([&] { return reports("recovered").size() == 1; }, 20s));
  EXPECT_TRUE(running());
  EXPECT_TRUE(spinUntil([&] { return runsOn("127.0.0.1"); }, 20s));
  EXPECT_FALSE(preferences().text(kActiveConfigSlotKey).has_value());
  EXPECT_FALSE(preferences().text(kHubStandbySinceKey).has_value());
  EXPECT_FALSE(preferences().text(kHubPrimaryDigestKey).has_value());
  // The recovered report carried the check of the return, and the counter went down again.
  EXPECT_EQ(header(reports("recovered").front(), "x-vesk-hub-checks"), "1");
  EXPECT_EQ(preferences().counter(kHubChecksKey), 0);
  EXPECT_EQ(linesLike("the location in use timed out its URL test"), windows);
  EXPECT_EQ(preferences().list(kHubSlotFlipsKey).size(), 1u);
}

TEST_F(HubFailoverTest, WhenTheStandbyHubCarriesNothingEitherTheAppRevertsAndBacksOff) {
  startConnected();
  // From now on the subscription service answers nothing, through the tunnel or not.
  world_->scenario(scenario(false, Json::array({Json{{"status", 502}}})));
  const auto repository = world_->container().read(core::proxyRepositoryProvider);
  ASSERT_TRUE(await(repository->urlTest("")).has_value());
  watchConfirms();
  ASSERT_TRUE(waitForLine("primary hub is not carrying traffic; switching to the standby hub"));
  ASSERT_TRUE(waitForLine("the probe after the restart failed; trying once more in 5s"));
  pass(5s, 5s);
  ASSERT_TRUE(waitForLine("the standby hub does not carry traffic either; reverting"));
  const auto backoffAt = clock_->now();
  // The account is asked about; the service's failure is no verdict, so the primary is retried.
  ASSERT_TRUE(waitForLine("asking the middleware whether the account is still being served"));
  ASSERT_TRUE(waitForLine("the probe after the restart failed; trying once more in 5s", 2));
  pass(5s, 5s);
  ASSERT_TRUE(spinUntil([&] { return preferences().counter(kHubFailuresKey) == 1; }, 20s));
  EXPECT_EQ(preferences().counter(kHubChecksKey), 1);
  EXPECT_TRUE(running());
  EXPECT_FALSE(preferences().text(kActiveConfigSlotKey).has_value());
  EXPECT_EQ(preferences().time(kHubOfflineBackoffAtKey), backoffAt);
  EXPECT_TRUE(reports("unreachable").empty());
  EXPECT_TRUE(reports("recovered").empty());

  // Within the hour no switch starts; the health check of a refresh does not even probe.
  ASSERT_TRUE(spinUntil([&] { return !holder()->failoverInProgress(); }, 20s));
  await(holder()->confirmPrimaryBlocked(), 20s);
  EXPECT_EQ(linesLike("switching to the standby hub"), 1);
  await(holder()->hubHealthCheck(*world_->onlyProfile()), 20s);
  EXPECT_TRUE(log.has(kHolder, "within the post-revert backoff; not probing"));
}

TEST_F(HubFailoverTest, AFailedRestartOntoTheStandbyHubReconnectsThePrimary) {
  // The core's first start is the user's; the second, onto the standby slot, fails.
  scriptCore(R"({"calls": {"Start": {"2": {"answer": {"coreState": "STOPPED",
      "messageType": "START_SERVICE", "message": "VPN permission denied"}}}}})");
  startConnected();
  primaryDies();
  watchConfirms();
  ASSERT_TRUE(waitForLine("could not restart onto the standby hub; reverting"));
  EXPECT_TRUE(log.has(kConnection, "failed to restart the core onto the new config slot"));
  ASSERT_TRUE(waitForLine("reconnecting onto the primary hub"));
  EXPECT_TRUE(spinUntil([&] { return running(); }, 20s));
  EXPECT_FALSE(preferences().text(kActiveConfigSlotKey).has_value());
  EXPECT_FALSE(preferences().text(kHubStandbySinceKey).has_value());
  // A switch that did not happen is not counted.
  EXPECT_TRUE(preferences().list(kHubSlotFlipsKey).empty());
  EXPECT_TRUE(reports("unreachable").empty());
}

TEST_F(HubFailoverTest, TheHealthCheckAfterARefreshConfirmsAFailedProbeAfter30SecondsAndSwitches) {
  startConnected();
  await(holder()->forceRefresh(), 60s);
  // The probe through the tunnel passed: one check, no failure, nothing more.
  EXPECT_EQ(preferences().counter(kHubChecksKey), 1);
  EXPECT_EQ(preferences().counter(kHubFailuresKey), 0);
  EXPECT_EQ(linesLike("tunnelled probe failed"), 0);

  // Nothing passes the tunnel any more: the refresh itself still goes direct and reports the check.
  useProxyPort(vesk::testing::freeLoopbackPort());
  foundation::runDetached(holder()->forceRefresh());
  ASSERT_TRUE(waitForLine("tunnelled probe failed; confirming in 30s"));
  EXPECT_EQ(header(world_->requests("/sub/main").back(), "x-vesk-hub-checks"), "1");
  EXPECT_EQ(preferences().counter(kHubChecksKey), 0);
  clock_->advance(29s);
  vesk::testing::spinFor(20ms);
  EXPECT_EQ(linesLike("tunnelled probe failed ("), 1);
  clock_->advance(1s);
  ASSERT_TRUE(waitForLine("primary hub is not carrying traffic; switching to the standby hub"));
  EXPECT_EQ(linesLike("tunnelled probe failed ("), 2);
  // The standby hub's tunnel carries traffic again.
  useProxyPort(proxyPort_);
  ASSERT_TRUE(waitForLine("the standby hub carries traffic; the primary hub was the problem"));
  ASSERT_TRUE(spinUntil([&] { return reports("unreachable").size() == 1; }, 20s));
  EXPECT_EQ(header(reports("unreachable").front(), "x-vesk-hub-checks"), "1");
  EXPECT_EQ(header(reports("unreachable").front(), "x-vesk-hub-failures"), "1");
  EXPECT_EQ(preferences().text(kActiveConfigSlotKey), "standby");
  EXPECT_TRUE(cycleEnded());
}

TEST_F(HubFailoverTest, IpForwardingOnTheEgressAdapterExplainsTheTimeOutsAndNothingSwitches) {
  startConnected(true, {ipRoutingWatchProvider.overrideWithValue(IpRoutingWatch{
                           .alertUp = [](foundation::Ref&) { return true; },
                           .checkForwardingNow = []() -> QCoro::Task<bool> { co_return true; }})});
  primaryDies();
  watchConfirms();
  ASSERT_TRUE(
      waitForLine("every location timed out its URL test, but IP routing is on for the egress "
                  "adapter; not treating it as a hub failure"));
  EXPECT_EQ(linesLike("switching to the standby hub"), 0);
  EXPECT_EQ(linesLike("treating the primary hub as blocked"), 0);
  EXPECT_FALSE(preferences().text(kActiveConfigSlotKey).has_value());
  EXPECT_TRUE(running());
}

TEST_F(HubFailoverTest, TheIpRoutingAlertClearingClosesTheWatchsWindow) {
  startConnected(true,
                 {ipRoutingWatchProvider.overrideWithValue(IpRoutingWatch{
                     .alertUp = [](foundation::Ref& ref) { return ref.watch(alertSwitchProvider); },
                     .checkForwardingNow = []() -> QCoro::Task<bool> { co_return false; }})});
  primaryDies();
  ASSERT_TRUE(waitForLine("the location in use timed out its URL test; re-testing every location"));
  EXPECT_TRUE(holder()->watchState().windowStart.has_value());
  EXPECT_TRUE(holder()->watchTimerArmed());
  world_->container().notifier(alertSwitchProvider)->set(false);
  vesk::testing::spinFor(20ms);
  EXPECT_EQ(holder()->watchState(), HubWatchState{});
  EXPECT_FALSE(holder()->watchTimerArmed());
  clock_->advance(10s);
  vesk::testing::spinFor(20ms);
  EXPECT_EQ(linesLike("still timed out after 10s"), 0);
  EXPECT_EQ(linesLike("switching to the standby hub"), 0);
}

TEST_F(HubFailoverTest, ARefreshServingAnotherTierReconnectsAtOnceToStandbyAndAfter6HoursBack) {
  startConnected();
  const auto preference = [&](const char* key) { return preferences().text(key); };
  EXPECT_EQ(preference("hub_tier_applied"), "primary");

  world_->scenario(scenario(true, std::nullopt, "standby"));
  await(holder()->forceRefresh(), 60s);
  ASSERT_TRUE(waitForLine("hub tier changed [primary] -> [standby], reconnecting"));
  ASSERT_TRUE(spinUntil([&] { return preference("hub_tier_applied") == "standby"; }, 20s));
  EXPECT_TRUE(spinUntil([&] { return running(); }, 20s));
  EXPECT_TRUE(log.has(kHolder,
                      "middleware is serving the standby tier; no primary hub to observe this "
                      "cycle"));
  const auto switchedAt = clock_->now();
  EXPECT_EQ(parseStoredTime(preference("hub_tier_last_switch").value_or("")), switchedAt);

  // Back to primary: the hourly refreshes find it within the dwell floor and defer it...
  world_->scenario(scenario(true));
  pass(5h + 52min, 4min);
  EXPECT_GE(linesLike("hub tier is now [primary], within the dwell floor; deferring to the next "
                      "connect"),
            1);
  EXPECT_EQ(linesLike("hub tier changed [standby] -> [primary], reconnecting"), 0);
  EXPECT_EQ(preference("hub_tier_applied"), "standby");
  // ... until the first refresh 6 hours after the last tier-driven reconnect.
  pass(1h + 8min, 4min);
  ASSERT_TRUE(waitForLine("hub tier changed [standby] -> [primary], reconnecting"));
  ASSERT_TRUE(spinUntil([&] { return preference("hub_tier_applied") == "primary"; }, 20s));
  EXPECT_GE(parseStoredTime(preference("hub_tier_last_switch").value_or("")),
            std::optional(switchedAt + 6h));
  EXPECT_TRUE(spinUntil([&] { return running(); }, 20s));
}

// A switch the guards refuse: the warning names why, and nothing changes.
struct Refusal {
  const char* name;
  bool standbyCached;
  int recentFlips;
  const char* warning;
};

class HubFailoverRefusalTest : public HubFailoverTest,
                               public ::testing::WithParamInterface<Refusal> {};

TEST_P(HubFailoverRefusalTest, TheSwitchIsRefusedWithItsReason) {
  startConnected(GetParam().standbyCached);
  std::vector<std::string> flips;
  // Four switches of the last 24 hours, and one older that no longer counts.
  flips.push_back(storedTimeText(clock_->now() - 24h));
  for (int i = 0; i < GetParam().recentFlips; ++i)
    flips.push_back(storedTimeText(clock_->now() - 23h + std::chrono::hours(i)));
  await(preferences().setList(kHubSlotFlipsKey, flips));
  primaryDies();
  watchConfirms();
  ASSERT_TRUE(waitForLine(GetParam().warning));
  EXPECT_EQ(linesLike("switching to the standby hub"), 0);
  EXPECT_FALSE(preferences().text(kActiveConfigSlotKey).has_value());
  EXPECT_EQ(preferences().list(kHubSlotFlipsKey), flips);
  EXPECT_TRUE(running());
  EXPECT_TRUE(reports("unreachable").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, HubFailoverRefusalTest,
    ::testing::Values(
        Refusal{"NoStandbyCached", false, 0,
                "primary hub is not carrying traffic but failover is not available (slot: "
                "primary, served tier: primary, standby cached: false, flips in window: 0)"},
        Refusal{"FourSwitchesToday", true, 4,
                "primary hub is not carrying traffic but failover is not available (slot: "
                "primary, served tier: primary, standby cached: true, flips in window: 4)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::profiles
