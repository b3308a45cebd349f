/*
 * Takes a mirror update from the download to the core start that confirms or reverts it, on real
 * folders. SetUp leaves the built-in set installed and the core not yet started. The HTTP client
 * is bound to a port where the core's proxy listens only once startCore has run, so a test that
 * wants to fetch starts the core first. The tests then either flip the connection switch, which
 * lets the updater act by itself, or call check() for a single run. Both ways leave their results
 * in the state file and the installed folder, where the tests read them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "captured_log.h"
#include "core/native/core_library.h"
#include "core/service/core_service.h"
#include "core_test_support.h"
#include "directories/app_directories.h"
#include "event_loop.h"
#include "http/app_http_client.h"
#include "loopback_port.h"
#include "ruleset_test_support.h"
#include "testing/standin_process.h"
#include "updates/connection_up.h"
#include "updates/rulesets/rule_list_status.h"
#include "updates/rulesets/ruleset_mirror.h"
#include "updates/rulesets/ruleset_settlement.h"
#include "updates/rulesets/ruleset_start_guard.h"
#include "updates/rulesets/ruleset_updater.h"

// The mirror update from end to end: the stand-in services play the content host, the stand-in
// core runs its local proxy, and the app's own HTTP client (trusting the test CA) goes through it.
namespace vesk::updates {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using testing::connectionSwitchProvider;
using vesk::testing::await;
using vesk::testing::CapturedLog;
using vesk::testing::spinFor;
using vesk::testing::spinUntil;

// The build's rule lists, one changed: the mirror's newer set shares two files with the
// built-in set.
Json mirrorScenario(const std::string& version) {
  Json files = Json::array();
  for (const auto& name : QDir(VESK_BUILTIN_RULE_LISTS).entryList({"*.json"}, QDir::Files)) {
    QFile list(QDir(VESK_BUILTIN_RULE_LISTS).filePath(name));
    EXPECT_TRUE(list.open(QIODevice::ReadOnly));
    Json file = Json::parse(list.readAll().toStdString());
    // One more rule changes the content of ads.srs and with it the digest, so exactly one file of
    // the set has to be fetched.
    if (file["name"] == "ads.srs") file["rules"].push_back({"domain", "popups.example"});
    files.push_back(file);
  }
  return Json{{"ruleset_mirror", {{"version", version}, {"files", files}}}};
}

class RulesetMirrorUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::setCoreLibraryFolder(VESK_BIN_DIR);
    server = standin::testing::startInProcess(mirrorScenario("2099-01-01"));
    // Chosen before the core exists, because the client needs it now and startCore later has the
    // core open its proxy on the same port.
    proxyPort = vesk::testing::freeLoopbackPort();
    foundation::HttpClientSettings settings;
    settings.timeouts = {5s, 5s, 5s};
    settings.retryDelay = 10ms;
    settings.tls = standin::testing::trustingTestCa();
    client = std::make_shared<foundation::AppHttpClient>("VeskVPN/1.6.3 (linux)", settings);
    client->setProxyPort(proxyPort);
    const int corePort = vesk::testing::freeLoopbackPort();
    // The zero first delay lets the updater check as soon as the connection is up, and the
    // connection itself is a switch the test flips. The directories point at the temporary folder
    // that store() reads, so the updater and the test see the same files.
    container = std::make_unique<foundation::ProviderContainer>(std::vector<foundation::Override>{
        foundation::appDirectoriesProvider.overrideWithValue(
            foundation::AppDirectories{dir.path(), dir.path(), dir.path()}),
        foundation::httpClientProvider.overrideWithValue(client),
        rulesetUpdaterSettingsProvider.overrideWithValue(RulesetUpdaterSettings{
            .baseUrl = server->origin(),
            .builtInSource = BuiltInRulesetSource(),
            .retryDelays = {10ms, 10ms, 10ms},
            .firstDelayBase = 0s,
            .firstDelaySpread = 0s,
            .clock = [] { return QDateTime::currentDateTimeUtc(); },
        }),
        connectionUpProvider.overrideWith(
            [](foundation::Ref& ref) { return ref.watch(connectionSwitchProvider); }),
        core::veskCoreServiceProvider.overrideWith(
            [corePort](foundation::Ref& ref) { return core::CoreService::create(ref, corePort); }),
    });
    core = container->read(core::veskCoreServiceProvider);
    ASSERT_TRUE(await(core->setupCore()));
    // Puts the built-in set in place. With nothing installed a check would skip the mirror.
    ASSERT_TRUE(await(settleRulesetsAtStart(store())));
  }
  void TearDown() override {
    // SetUp may have stopped before the core was read from the container, so it can be null here.
    if (core) static_cast<void>(await(core->stopCore()));
    // The test's reference and then the container go before the core library is released, and the
    // event loop turns in between so that work still queued can finish first.
    core.reset();
    container.reset();
    spinFor(50ms);
    core::releaseCoreLibraryForTests();
    core::setCoreLibraryFolder({});
  }

  // A new store on each call is enough, because what counts lies on disk: each one reads what the
  // updater or an earlier store wrote.
  RulesetStore store() const { return RulesetStore(dir.path(), {10ms, 10ms, 10ms}); }
  // Starts the stand-in core with its local proxy on `port` (the client's by default).
  core::CoreStartResult startCore(std::optional<int> port = std::nullopt) {
    auto options = core::testing::quietOptions();
    // The port is part of the options, so they must be set before the start below.
    options.mixedPort = port.value_or(proxyPort);
    EXPECT_TRUE(await(core->changeOptionsTask(options)));
    return await(core->startCoreTask(core::testing::kDirectConfig, "Home", false));
  }
  // One mirror check now, with the test's client and store.
  std::chrono::milliseconds check() {
    // Calls the check directly, without the updater and its connection switch, so it runs even
    // while the switch is off.
    auto answer = await(checkRulesetMirror(RulesetMirror{
        .store = store(),
        .fetch = boundedFetcher(client, foundation::CancelToken()),
        .baseUrl = server->origin(),
        .clock = [] { return QDateTime::currentDateTimeUtc(); },
    }));
    EXPECT_TRUE(answer) << answer.error();
    // After an error this gives 0ms, which matches neither the one hour nor the 24 hours the tests
    // expect.
    return answer.value_or(0ms);
  }
  void connect(bool up) { container->notifier(connectionSwitchProvider)->set(up); }
  std::vector<std::string> mirrorPaths() {
    std::vector<std::string> paths;
    for (const auto& entry : server->requests().entries())
      if (entry.path.starts_with("/v1/")) paths.push_back(entry.path);
    return paths;
  }

  // Declared first and so removed last, after the objects that work in it are gone.
  QTemporaryDir dir;
  std::unique_ptr<standin::StandinServer> server;
  int proxyPort = 0;
  std::shared_ptr<foundation::AppHttpClient> client;
  std::unique_ptr<foundation::ProviderContainer> container;
  std::shared_ptr<core::CoreService> core;
};

TEST_F(RulesetMirrorUpdateTest, FetchesThroughTheCoresProxyWhileConnectedAndNothingWhileNot) {
  // The proxy is up from the start while the switch is still off, so the silence that follows is
  // due to the switch and not to an unreachable mirror.
  ASSERT_TRUE(startCore());
  // Listening brings the updater to life; the handle is kept until the end of the test.
  auto alive = container->listen(rulesetUpdaterProvider, [](const auto*, const auto&) {});
  // With a first delay of zero, an updater that ignored the connection would have sent a request
  // well within this time.
  spinFor(500ms);
  EXPECT_TRUE(mirrorPaths().empty());

  CapturedLog log;
  connect(true);
  // A finished check writes lastCheck, so once it appears the installed set and the requests can
  // be examined.
  ASSERT_TRUE(spinUntil([&] { return store().readRulesetState().lastCheck.has_value(); }, 20s));
  // Only the changed file was fetched; the new set is installed and pending.
  const auto installed = store().readInstalledRulesetManifest();
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->version, "2099-01-01");
  // The digest depends on the changed content, so it is taken from the installed manifest to build
  // the expected path.
  const auto ads = std::ranges::find(installed->files, "ads.srs", &RulesetManifestFile::name);
  EXPECT_EQ(mirrorPaths(),
            (std::vector<std::string>{"/v1/MANIFEST", "/v1/files/" + ads->sha256 + ".srs"}));
  EXPECT_TRUE(log.has("ruleset_update", "rule-set mirror: 2099-01-01 available, 1 files to fetch"));
  EXPECT_TRUE(log.has("ruleset_update", "rule-set mirror: 2099-01-01 installed: 1 changed"));
  EXPECT_EQ(store().readRulesetState().pending, "2099-01-01");
  EXPECT_TRUE(checkInstalledRulesets(store(), store().rulesetsDirectory(), *installed));

  // Disconnected: nothing more is fetched.
  connect(false);
  // Drops the requests made while connected, so that whatever is found below came after the
  // disconnect.
  server->requests().clear();
  spinFor(500ms);
  EXPECT_TRUE(mirrorPaths().empty());

  // The fetch goes through the core's proxy only: with the core stopped the mirror is out of
  // reach, even though it is there.
  ASSERT_TRUE(await(core->stopCore()));
  // Removes the lastCheck of the successful run. With it in place the check would answer with the
  // rest of the day and never try the proxy.
  ASSERT_TRUE(store().writeRulesetState({}));
  CapturedLog stopped;
  EXPECT_EQ(check(), 1h);
  EXPECT_TRUE(
      stopped.has("ruleset_update", "rule-set mirror: manifest unavailable (connection error)"));
  EXPECT_TRUE(mirrorPaths().empty());
}

struct MirrorFault {
  const char* name;
  // Goes into the scenario entry of ads.srs and tells the server how to spoil that file.
  std::string fault;
  std::string schema;
  // Part of the expected log message and not the whole of it, because some messages go on with
  // sizes.
  std::string logged;
  std::chrono::milliseconds next;
};

TEST_F(RulesetMirrorUpdateTest, RefusesBadSetsFromTheMirror) {
  ASSERT_TRUE(startCore());
  // The wait tells the two kinds of failure apart. The oversize file is stopped while downloading
  // and counts as unavailable, so one hour; the others arrive and are judged, so 24 hours.
  const std::vector<MirrorFault> faults{
      {"bad digest", "digest", "1",
       "rule-set mirror: 2099-01-01 refused: ads.srs does not match its digest", 24h},
      {"malformed digest", "malformed_digest", "1",
       "rule-set mirror: 2099-01-01 refused: ads.srs has a malformed digest", 24h},
      {"oversize file", "oversize", "1", "unavailable", 1h},
      {"file cut short", "short", "1", "rule-set mirror: 2099-01-01 refused: ads.srs ", 24h},
      {"file this build cannot read", "format", "1",
       "rule-set mirror: 2099-01-01 refused: ads.srs format version 9; this build reads 1 to 5",
       24h},
      {"refused schema", "none", "2",
       "rule-set mirror: 2099-01-01 refused: schema 2, this build loads 1", 24h},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.name);
    // Built afresh in each round, so the fault or schema of one case does not leak into the next.
    auto scenario = mirrorScenario("2099-01-01");
    scenario["ruleset_mirror"]["schema"] = std::stoi(f.schema);
    for (auto& file : scenario["ruleset_mirror"]["files"])
      if (file["name"] == "ads.srs") file["fault"] = f.fault;
    server->loadScenario(scenario);
    // Each refusal stores a lastCheck. Without this reset the second case would be held back for a
    // day and would log nothing about its fault.
    ASSERT_TRUE(store().writeRulesetState({}));
    CapturedLog log;
    EXPECT_EQ(check(), f.next);
    EXPECT_TRUE(std::ranges::any_of(log.messages(), [&](const std::string& m) {
      return m.find(f.logged) != std::string::npos;
    })) << f.logged;
    // The built-in set stays installed.
    EXPECT_TRUE(ruleListStatusText(store()).ends_with("(bundled)"));
  }
}

// The start guard around real starts of the stand-in core: a start confirms the set the mirror
// installed; a start the core refuses while a newer set is pending reverts it.
TEST_F(RulesetMirrorUpdateTest, TheStartGuardConfirmsOrRevertsWhatTheMirrorInstalled) {
  // The guard has a store of its own on the same folder, so it finds what check() installed.
  RulesetStartGuard guard(store());
  // Reads proxyPort when it is called and not when it is defined, which is how the second half of
  // the test moves the start to a port that is taken.
  auto start = [this]() -> QCoro::Task<core::CoreStartResult> {
    auto options = core::testing::quietOptions();
    options.mixedPort = proxyPort;
    co_await core->changeOptionsTask(options);
    core::CoreStartResult result =
        co_await core->startCoreTask(core::testing::kDirectConfig, "Home", false);
    co_return result;
  };
  // The download needs a running core, while the guard wraps a start. So the set is fetched first,
  // the core is stopped, and the guarded start then runs with the new set pending.
  ASSERT_TRUE(startCore());
  ASSERT_EQ(check(), 24h);
  ASSERT_TRUE(await(core->stopCore()));
  {
    CapturedLog log;
    EXPECT_TRUE(await(guard.guardCoreStart(start)));
    EXPECT_TRUE(log.has("ruleset_store", "rule-sets 2099-01-01 confirmed by a core start"));
    // Confirming clears only the pending mark; the downloaded set stays installed.
    EXPECT_EQ(store().readRulesetState().pending, std::nullopt);
  }

  // A newer set arrives while connected; then the core refuses to start (its local proxy's port
  // is taken), which names no rule set: the pending set is reverted, not started again.
  server->loadScenario(mirrorScenario("2099-02-01"));
  // Lets the next check run on the same day. The core from the guarded start is still up and its
  // proxy carries the download.
  ASSERT_TRUE(store().writeRulesetState({}));
  ASSERT_EQ(check(), 24h);
  ASSERT_EQ(store().readRulesetState().pending, "2099-02-01");
  ASSERT_TRUE(await(core->stopCore()));
  {
    core::testing::PortSquatter squatter;
    // The squatter holds this port for the whole block, so the core cannot open its local proxy
    // there. The client keeps the old port, which is no longer needed.
    proxyPort = squatter.port();
    CapturedLog log;
    const auto refused = await(guard.guardCoreStart(start));
    // The caller still gets the failure; reverting the set does not turn it into a success.
    ASSERT_FALSE(refused);
    EXPECT_TRUE(log.has("ruleset_start_guard",
                        "core refused to start with downloaded rule-sets 2099-02-01; reverting to "
                        "the bundle"));
    EXPECT_TRUE(ruleListStatusText(store()).ends_with("(bundled)"));
    // The version is remembered as rejected, so that a later check skips it when the mirror offers
    // it again.
    EXPECT_EQ(store().readRulesetState().rejected, std::vector<std::string>{"2099-02-01"});
  }
}

}  // namespace
}  // namespace vesk::updates
