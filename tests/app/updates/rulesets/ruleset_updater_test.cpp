/*
 * Drives the rule-set updater through its providers against a local mirror and checks what it
 * fetches, stores and schedules. The fixture offers a newer set on the mirror, and connect() flips
 * the switch that the overridden connectionUpProvider watches, which enables or disables the
 * updater's scheduler. Results show up in the mirror's recorded paths, the fixture's stored state
 * and the captured log. The work is asynchronous, so each test spins the event loop before it
 * looks. A last test reads the default settings from a container without overrides.
 */
#include <gtest/gtest.h>

#include "captured_log.h"
#include "directories/app_directories.h"
#include "event_loop.h"
#include "forward_proxy.h"
#include "http/app_http_client.h"
#include "mirror_test_server.h"
#include "ruleset_test_support.h"
#include "updates/connection_up.h"
#include "updates/rulesets/ruleset_updater.h"

namespace vesk::updates {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using vesk::testing::CapturedLog;
using vesk::testing::spinFor;
using vesk::testing::spinUntil;

class RulesetUpdaterTest : public ::testing::Test {
 protected:
  RulesetUpdaterTest() : client(std::make_shared<foundation::AppHttpClient>("Vesk-test")) {
    client->setProxyPort(proxy.port());
    fixture.installBuiltIn();
    next = fixture.set("2025-06-01", "next");
    mirror.serve("/v1/MANIFEST", QByteArray::fromStdString(encodeRulesetManifest(next.manifest)));
    // Files are addressed by the hash in the manifest, not by name, so both must come from the
    // same set.
    for (const auto& file : next.manifest.files)
      mirror.serve("/v1/files/" + file.sha256 + ".srs", next.file(file.name));
    // With base and spread at zero the first check starts as soon as the connection is up, and a
    // retry would follow after 10ms. The short spins below rely on this to catch unwanted
    // requests.
    RulesetUpdaterSettings settings{
        .baseUrl = mirror.baseUrl(),
        .builtInSource = BuiltInRulesetSource(fixture.builtInFolder()),
        .retryDelays = {10ms, 10ms, 10ms},
        .firstDelayBase = 0s,
        .firstDelaySpread = 0s,
        .clock = [] { return QDateTime::currentDateTimeUtc(); },
    };
    container = std::make_unique<foundation::ProviderContainer>(std::vector<foundation::Override>{
        foundation::appDirectoriesProvider.overrideWithValue(
            foundation::AppDirectories{fixture.base(), fixture.base(), fixture.base()}),
        foundation::httpClientProvider.overrideWithValue(client),
        rulesetUpdaterSettingsProvider.overrideWithValue(settings),
        connectionUpProvider.overrideWith(
            [](foundation::Ref& ref) { return ref.watch(connectionSwitchProvider); }),
    });
  }
  void connect(bool up) { container->notifier(connectionSwitchProvider)->set(up); }

  // Members are destroyed in reverse order, so the container goes first, while the client, mirror
  // and folders handed to it still exist.
  RulesetFixture fixture;
  RulesetSet next;
  MirrorTestServer mirror;
  vesk::testing::ForwardProxy proxy;
  std::shared_ptr<foundation::AppHttpClient> client;
  std::unique_ptr<foundation::ProviderContainer> container;
};

TEST_F(RulesetUpdaterTest, ChecksWhileConnectedAndNeverWhileDisconnected) {
  auto alive = container->listen(rulesetUpdaterProvider, [](const auto*, const auto&) {});
  // The first delay is zero, so a check that ignored the connection would have reached the mirror
  // within this time.
  spinFor(300ms);
  EXPECT_TRUE(mirror.paths().empty());
  EXPECT_FALSE(container->notifier(rulesetUpdaterProvider)->scheduler().enabled());

  connect(true);
  ASSERT_TRUE(spinUntil([&] { return fixture.state().lastCheck.has_value(); }));
  EXPECT_TRUE(fixture.holds(next));
  EXPECT_EQ(fixture.state().pending, "2025-06-01");
  // The next check waits a day.
  const auto& scheduler = container->notifier(rulesetUpdaterProvider)->scheduler();
  ASSERT_TRUE(spinUntil([&] { return scheduler.hasPendingRun(); }));
  EXPECT_EQ(scheduler.pendingDelay(), 24h);

  connect(false);
  ASSERT_TRUE(spinUntil([&] { return !scheduler.enabled(); }));
  EXPECT_FALSE(scheduler.hasPendingRun());
  // Forgets the first check's requests, so that the final expectation counts only those made after
  // the disconnect.
  mirror.clear();
  spinFor(300ms);
  EXPECT_TRUE(mirror.paths().empty());
}

TEST_F(RulesetUpdaterTest, ADisconnectDuringAFetchCancelsIt) {
  // Holding the second file's answer keeps the check in mid-fetch, after the manifest and one file
  // have already arrived.
  mirror.hold("/v1/files/" + next.manifest.files[1].sha256 + ".srs",
              next.file(next.manifest.files[1].name));
  auto alive = container->listen(rulesetUpdaterProvider, [](const auto*, const auto&) {});
  CapturedLog log;
  connect(true);
  // Three requests are the manifest, the first file and the held second file.
  ASSERT_TRUE(spinUntil([&] { return mirror.paths().size() == 3; }));
  connect(false);
  ASSERT_TRUE(spinUntil([&] {
    return log.has("ruleset_update", "rule-set mirror: local-names.srs unavailable (cancelled)");
  }));
  const auto& scheduler = container->notifier(rulesetUpdaterProvider)->scheduler();
  // Ten times the retry delay: a cancelled fetch must neither queue a retry, replace the built-in
  // set nor count as a completed check.
  spinFor(100ms);
  EXPECT_FALSE(scheduler.hasPendingRun());
  EXPECT_TRUE(fixture.holds(fixture.builtIn()));
  EXPECT_EQ(fixture.state().lastCheck, std::nullopt);
}

TEST_F(RulesetUpdaterTest, DisposalStopsTheScheduler) {
  auto alive = container->listen(rulesetUpdaterProvider, [](const auto*, const auto&) {});
  // Replaces the manifest served by the constructor with a held one, so disposal happens while the
  // first request is still open.
  mirror.hold("/v1/MANIFEST", "{}");
  connect(true);
  ASSERT_TRUE(spinUntil([&] { return mirror.paths().size() == 1; }));
  alive.close();
  container.reset();
  // Long enough for all three 10ms retries, so a scheduler that outlived its container would add a
  // second path.
  spinFor(300ms);
  EXPECT_EQ(mirror.paths().size(), 1u);
  EXPECT_EQ(fixture.state().lastCheck, std::nullopt);
}

// The upper bound is base plus spread: 30s + 90s = 120s.
TEST(RulesetUpdaterSettingsTest, FirstDelaysAreThirtyToHundredTwentySeconds) {
  foundation::ProviderContainer container;
  const auto settings = container.read(rulesetUpdaterSettingsProvider);
  EXPECT_EQ(settings.firstDelayBase, 30s);
  EXPECT_EQ(settings.firstDelaySpread, 90s);
  EXPECT_TRUE(settings.baseUrl.starts_with("https://"));
  EXPECT_FALSE(settings.baseUrl.ends_with("/"));
  EXPECT_EQ(settings.retryDelays, defaultRulesetRetryDelays());
  // Without a connection the app has today, nothing arms the check.
  EXPECT_FALSE(container.read(connectionUpProvider));
}

}  // namespace
}  // namespace vesk::updates
