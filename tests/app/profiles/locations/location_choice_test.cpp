// The locations list and the choice of a location end to end: the stand-in core with real latency
// tests over loopback, the saved snapshot in the real preference store.
#include <unistd.h>

#include <QElapsedTimer>

#include "connection_world.h"
#include "core/connection/proxy_failure.h"
#include "core/outbounds/active_proxy_notifier.h"
#include "core/outbounds/live_proxy_group.h"
#include "core/outbounds/proxy_repository.h"
#include "core/outbounds/proxy_snapshot_notifier.h"
#include "core_test_support.h"
#include "keyring_support.h"
#include "loopback_port.h"
#include "preferences/preferences_providers.h"
#include "profiles/locations/choose_location.h"
#include "profiles/locations/proxies_overview_notifier.h"
#include "profiles/locations/proxies_sort_notifier.h"
#include "profiles/locations/selected_location_notifier.h"

namespace vesk::profiles {
namespace {

using core::testing::ConnectionWorld;
using core::testing::ScenarioFile;
using vesk::testing::await;
using vesk::testing::spinFor;
using vesk::testing::spinUntil;
using namespace std::chrono_literals;

const std::string kGermany = "\U0001F1E9\U0001F1EA";
using Overview = foundation::AsyncValue<std::optional<ncore::OutboundGroup>>;

// A selector over three proxies on loopback: one that answers, one that refuses, one more that
// answers.
class LocationsWorld {
 public:
  LocationsWorld() : listener_(vesk::testing::listenOnLoopback(openPort_)) {
    closedPort_ = vesk::testing::freeLoopbackPort();
  }
  ~LocationsWorld() { ::close(listener_); }

  std::string config() const {
    const auto open = std::to_string(openPort_);
    const auto closed = std::to_string(closedPort_);
    return R"({"outbounds":[
      {"type":"selector","tag":"select","outbounds":["EXIT-Berlin )" +
           kGermany +
           R"(","Paris","Closed"],"default":"Paris"},
      {"type":"vless","tag":"EXIT-Berlin )" +
           kGermany + R"(","server":"127.0.0.1","server_port":)" + open + R"(},
      {"type":"trojan","tag":"Paris","server":"127.0.0.1","server_port":)" +
           open +
           R"(,"ipinfo":{"country_code":"FR","city":"Paris"}},
      {"type":"vless","tag":"Closed","server":"127.0.0.1","server_port":)" +
           closed + R"(}]})";
  }

 private:
  std::uint16_t openPort_ = 0;
  std::uint16_t closedPort_ = 0;
  int listener_;
};

std::vector<std::string> tagsOf(const ncore::OutboundGroup& group) {
  std::vector<std::string> tags;
  for (const auto& item : group.items()) tags.push_back(item.tag());
  return tags;
}

class LocationChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override { VESK_REQUIRE_PRIVATE_KEYRING(); }

  // Keeps the list open and waits for a group in it.
  std::optional<ncore::OutboundGroup> openList(ConnectionWorld& world) {
    list_ =
        world.container().listen(proxiesOverviewNotifierProvider, [](const auto*, const auto&) {});
    spinUntil([&] {
      const auto state = world.container().read(proxiesOverviewNotifierProvider);
      return !state.isLoading() && state.hasValue() && state.valueOrNone()->has_value();
    });
    const auto state = world.container().read(proxiesOverviewNotifierProvider);
    if (!state.hasValue()) return std::nullopt;
    return *state.valueOrNone();
  }

  LocationsWorld servers_;
  foundation::ProviderSubscription list_;
};

TEST_F(LocationChoiceTest, TheLiveGroupIsListedSortedAndSavedOnlyWhenItChanges) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true, servers_.config());
  world.setUpCore();
  int snapshots = 0;
  auto snapshotWatch = world.container().listen(core::proxySnapshotNotifierProvider,
                                                [&](const auto*, const auto&) { ++snapshots; });
  world.connect();

  // Sorted by name (the default): Germany, then France, then no country.
  auto group = openList(world);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->tag(), "select");
  EXPECT_EQ(tagsOf(*group),
            (std::vector<std::string>{"EXIT-Berlin " + kGermany, "Paris", "Closed"}));
  // The latency test of the start reaches the list: measured, measured, failed.
  ASSERT_TRUE(spinUntil([&] {
    const auto state = world.container().read(proxiesOverviewNotifierProvider);
    if (!state.hasValue() || !*state.valueOrNone()) return false;
    const auto& items = (*state.valueOrNone())->items();
    return items.size() == 3 && items[0].urltestdelay() > 0 && items[2].urltestdelay() >= 65000;
  }));
  // The group is saved once it arrives; latency results change nothing that is saved, so a new
  // test of every outbound writes nothing.
  ASSERT_TRUE(spinUntil([&] { return snapshots == 1; }));
  const auto testedBefore = [&] {
    const auto live = world.container().read(core::liveProxyGroupProvider);
    return live.hasValue() && *live.valueOrNone()
               ? (*live.valueOrNone())->items(0).urltesttime().nanos() +
                     (*live.valueOrNone())->items(0).urltesttime().seconds() * 1'000'000'000
               : 0;
  };
  const auto firstTest = testedBefore();
  auto groupWatch =
      world.container().listen(core::liveProxyGroupProvider, [](const auto*, const auto&) {});
  ASSERT_TRUE(await(world.container().read(core::proxyRepositoryProvider)->urlTest("")));
  ASSERT_TRUE(spinUntil([&] { return testedBefore() > firstTest; }));
  spinFor(200ms);
  EXPECT_EQ(snapshots, 1);
  const auto saved = world.preference(core::kProxyGroupSnapshotKey);
  ASSERT_TRUE(saved);
  EXPECT_EQ(core::readProxyGroupSnapshot(saved)->selectedTag, "Paris");

  // Another sort re-sorts at once: by delay the failed one goes last.
  await(world.container().notifier(proxiesSortNotifierProvider)->changeSort(ProxiesSort::delay));
  EXPECT_EQ(world.preference(kProxiesSortModeKey), "delay");
  ASSERT_TRUE(spinUntil([&] {
    const auto state = world.container().read(proxiesOverviewNotifierProvider);
    return !state.isLoading() && state.hasValue() && *state.valueOrNone() &&
           tagsOf(**state.valueOrNone()).back() == "Closed";
  }));

  // While disconnected the list shows the saved group.
  await(world.notifier()->toggleConnection());
  ASSERT_TRUE(world.waitForDisconnected());
  ASSERT_TRUE(spinUntil([&] {
    const auto state = world.container().read(proxiesOverviewNotifierProvider);
    return !state.isLoading() && state.hasValue() && *state.valueOrNone() &&
           (*state.valueOrNone())->items(0).urltestdelay() == 0;
  }));
  const auto offline = *world.container().read(proxiesOverviewNotifierProvider).valueOrNone();
  EXPECT_EQ(offline->selected(), "Paris");
  EXPECT_EQ(offline->items_size(), 3);
}

TEST_F(LocationChoiceTest, TheOutboundInUseAndItsLatencyTest) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true, servers_.config());
  world.setUpCore();
  auto keep =
      world.container().listen(core::activeProxyNotifierProvider, [](const auto*, const auto&) {});
  // Down: the service is not running.
  ASSERT_TRUE(spinUntil(
      [&] { return world.container().read(core::activeProxyNotifierProvider).hasError(); }));
  world.connect();
  ASSERT_TRUE(spinUntil([&] {
    const auto state = world.container().read(core::activeProxyNotifierProvider);
    // The selector, described as a member: its pick and that pick's latency.
    return !state.isLoading() && state.hasValue() && state.valueOrNone()->tag() == "select" &&
           state.valueOrNone()->groupselectedtag() == "Paris" &&
           state.valueOrNone()->urltestdelay() > 0;
  }));
  auto active = world.container().notifier(core::activeProxyNotifierProvider);
  active->testActiveLocation();
  active->testActiveLocation();
  ASSERT_TRUE(spinUntil([&] { return world.logged("CoreService", "url test"); }));
  spinFor(200ms);
  EXPECT_EQ(world.count("CoreService", "url test"), 1);
}

TEST_F(LocationChoiceTest, APickWhileConnectedIsSelectedOnTheCoreAtOnce) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true, servers_.config());
  world.setUpCore();
  world.connect();
  auto group = openList(world);
  ASSERT_TRUE(group);
  const auto berlin = group->items(0);
  await(chooseLocation(world.container(), "select", berlin));
  const auto state = world.container().read(proxiesOverviewNotifierProvider);
  EXPECT_EQ((*state.valueOrNone())->selected(), berlin.tag());
  // The core's own report follows.
  ASSERT_TRUE(spinUntil([&] {
    const auto live = world.container().read(core::liveProxyGroupProvider);
    return live.hasValue() && *live.valueOrNone() &&
           (*live.valueOrNone())->selected() == berlin.tag();
  }));

  // A refused pick is thrown and leaves the mark where it was.
  ncore::OutboundInfo unknown;
  unknown.set_tag("Atlantis");
  EXPECT_THROW(await(chooseLocation(world.container(), "select", unknown)),
               core::ProxyFailureException);
  EXPECT_TRUE(world.logged("ProxiesOverviewNotifier", "error selecting outbound"));
  EXPECT_EQ((*world.container().read(proxiesOverviewNotifierProvider).valueOrNone())->selected(),
            berlin.tag());
}

TEST_F(LocationChoiceTest, APickWhileDisconnectedWaitsForTheNextConnect) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true, servers_.config());
  world.setUpCore();
  auto snapshot = world.container().listen(core::proxySnapshotNotifierProvider,
                                           [](const auto*, const auto&) {});
  // Connect once so a group is saved, then go down.
  world.connect();
  ASSERT_TRUE(
      spinUntil([&] { return world.preference(core::kProxyGroupSnapshotKey).has_value(); }));
  await(world.notifier()->toggleConnection());
  ASSERT_TRUE(world.waitForDisconnected());
  auto selected =
      world.container().listen(selectedLocationNotifierProvider, [](const auto*, const auto&) {});

  auto group = openList(world);
  ASSERT_TRUE(group);
  const auto berlin = group->items(0);
  bool wentHome = false;
  await(chooseLocation(world.container(), "select", berlin, [&] { wentHome = true; }));
  EXPECT_TRUE(wentHome);
  EXPECT_EQ(world.container().read(selectedLocationNotifierProvider),
            (SelectedLocation{"Berlin", "DE", ExitMode::chosen}));
  EXPECT_EQ(world.preference(kSelectedLocationPendingKey),
            R"({"g":"select","o":"EXIT-Berlin )" + kGermany + R"("})");
  EXPECT_EQ(world.container().read(core::proxySnapshotNotifierProvider)->selectedTag, berlin.tag());

  world.connect();
  ASSERT_TRUE(
      spinUntil([&] { return !world.preference(kSelectedLocationPendingKey).has_value(); }));
  ASSERT_TRUE(spinUntil([&] {
    const auto live = world.container().read(core::liveProxyGroupProvider);
    return live.hasValue() && *live.valueOrNone() &&
           (*live.valueOrNone())->selected() == berlin.tag();
  }));
}

TEST_F(LocationChoiceTest, APendingPickRefusedTwiceGoesThroughOnTheThirdTry400MsApart) {
  ScenarioFile scenario(R"({"calls": {"SelectOutbound": {
      "1": {"answer": {"code": "FAILED", "message": "busy"}},
      "2": {"answer": {"code": "FAILED", "message": "busy"}}}}})");
  ConnectionWorld world;
  world.storeProfile("home", "Home", true, servers_.config());
  world.setUpCore();
  auto selected =
      world.container().listen(selectedLocationNotifierProvider, [](const auto*, const auto&) {});
  world.setPreference(kSelectedLocationPendingKey, R"({"g":"select","o":"Closed"})");
  QElapsedTimer timer;
  timer.start();
  world.connect();
  ASSERT_TRUE(
      spinUntil([&] { return !world.preference(kSelectedLocationPendingKey).has_value(); }));
  EXPECT_GE(timer.elapsed(), 800);
  ASSERT_TRUE(spinUntil([&] {
    const auto live = world.container().read(core::liveProxyGroupProvider);
    return live.hasValue() && *live.valueOrNone() && (*live.valueOrNone())->selected() == "Closed";
  }));
}

TEST_F(LocationChoiceTest, APendingPickRefusedFiveTimesIsDropped) {
  ScenarioFile scenario(R"({"calls": {"SelectOutbound": {
      "*": {"answer": {"code": "FAILED", "message": "busy"}}}}})");
  ConnectionWorld world;
  world.storeProfile("home", "Home", true, servers_.config());
  world.setUpCore();
  auto selected =
      world.container().listen(selectedLocationNotifierProvider, [](const auto*, const auto&) {});
  world.setPreference(kSelectedLocationPendingKey, R"({"g":"select","o":"Closed"})");
  QElapsedTimer timer;
  timer.start();
  world.connect();
  ASSERT_TRUE(
      spinUntil([&] { return !world.preference(kSelectedLocationPendingKey).has_value(); }, 10s));
  // Five tries, each followed by its pause.
  EXPECT_GE(timer.elapsed(), 2000);
  EXPECT_EQ(world.count("CoreService", "selecting outbound"), 5);
}

TEST_F(LocationChoiceTest, APendingPickWhoseCallFailsStaysForTheNextConnect) {
  ScenarioFile scenario(R"({"calls": {"SelectOutbound": {"1": {"delayMs": 1500}}}})");
  ConnectionWorld world;
  world.storeProfile("home", "Home", true, servers_.config());
  world.setUpCore();
  auto selected =
      world.container().listen(selectedLocationNotifierProvider, [](const auto*, const auto&) {});
  world.setPreference(kSelectedLocationPendingKey, R"({"g":"select","o":"Closed"})");
  world.connect();
  ASSERT_TRUE(spinUntil([&] { return world.logged("CoreService", "selecting outbound"); }));
  spinFor(1500ms);
  EXPECT_EQ(world.count("CoreService", "selecting outbound"), 1);
  EXPECT_TRUE(world.preference(kSelectedLocationPendingKey).has_value());
}

TEST_F(LocationChoiceTest, WithoutASnapshotTheListIsEmptyWhileDisconnected) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true, servers_.config());
  world.setUpCore();
  list_ =
      world.container().listen(proxiesOverviewNotifierProvider, [](const auto*, const auto&) {});
  ASSERT_TRUE(spinUntil([&] {
    const auto state = world.container().read(proxiesOverviewNotifierProvider);
    return !state.isLoading() && state.hasValue();
  }));
  EXPECT_FALSE(world.container().read(proxiesOverviewNotifierProvider).valueOrNone()->has_value());
}

TEST_F(LocationChoiceTest, AGroupSavedInAnEarlierRunIsListedWhileDisconnected) {
  ConnectionWorld world;
  world.storeProfile("home", "Home", true, servers_.config());
  world.setPreference(core::kProxyGroupSnapshotKey,
                      R"({"g":"select","s":"Paris","i":[{"t":"Paris","c":"FR"},)"
                      R"({"t":"EXIT-Berlin )" +
                          kGermany + R"(","y":"vless"}]})");
  world.setUpCore();
  auto group = openList(world);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->selected(), "Paris");
  // Sorted by name: the German one (its flag) before the French one.
  EXPECT_EQ(tagsOf(*group), (std::vector<std::string>{"EXIT-Berlin " + kGermany, "Paris"}));
  EXPECT_EQ(group->items(1).ipinfo().country_code(), "FR");
  EXPECT_EQ(group->items(0).urltestdelay(), 0);
}

// Whatever shape the core's group messages take, the list and the outbound in use stay up.
TEST_F(LocationChoiceTest, MalformedGroupsFromTheCoreNeverBreakTheList) {
  ScenarioFile scenario(R"({"calls": {
      "OutboundsInfo": {"*": {"messages": [
          {"items": []},
          {"items": [{"tag": "", "items": []}]},
          {"items": [{"tag": "g", "selected": "nobody", "items": [
              {"tag": "", "type": "", "urlTestDelay": -7},
              {"tag": "\u0001\uffff", "type": "NOT-A-TYPE", "urlTestDelay": 2147483647,
               "isGroup": true, "groupSelectedTag": "§§§"},
              {"tag": "\ud83c\udde9", "tagDisplay": "\ud83c\udde9\ud83c\uddea", "upload": -5,
               "download": 9223372036854775807}]}]}],
        "intervalMs": 50, "end": "hold"}},
      "MainOutboundsInfo": {"*": {"messages": [{"items": [{"tag": "empty", "items": []}]}],
        "end": "hold"}}}})");
  ConnectionWorld world;
  world.storeProfile("home", "Home", true, servers_.config());
  world.setUpCore();
  auto snapshot = world.container().listen(core::proxySnapshotNotifierProvider,
                                           [](const auto*, const auto&) {});
  auto active =
      world.container().listen(core::activeProxyNotifierProvider, [](const auto*, const auto&) {});
  world.connect();
  for (const auto sort : {ProxiesSort::name, ProxiesSort::delay, ProxiesSort::usage}) {
    await(world.container().notifier(proxiesSortNotifierProvider)->changeSort(sort));
    list_ =
        world.container().listen(proxiesOverviewNotifierProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(spinUntil([&] {
      const auto state = world.container().read(proxiesOverviewNotifierProvider);
      return !state.isLoading() && state.hasValue() && *state.valueOrNone() &&
             (*state.valueOrNone())->items_size() == 3;
    }));
  }
  // A group without outbounds gives an outbound in use without anything set.
  ASSERT_TRUE(spinUntil([&] {
    const auto inUse = world.container().read(core::activeProxyNotifierProvider);
    return !inUse.isLoading() && inUse.hasValue() && inUse.valueOrNone()->tag().empty();
  }));
  // The odd group was saved and reads back; its untagged outbound is left out.
  ASSERT_TRUE(
      spinUntil([&] { return world.preference(core::kProxyGroupSnapshotKey).has_value(); }));
  const auto saved = core::readProxyGroupSnapshot(world.preference(core::kProxyGroupSnapshotKey));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->items.size(), 2u);
}

}  // namespace
}  // namespace vesk::profiles
