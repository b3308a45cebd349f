#include "app_update_checker_support.h"

#include <QDir>

#include "directories/app_info.h"
#include "event_loop.h"

#include <qcoro/qcorotimer.h>
#include "http/app_http_client.h"
#include "preferences/preferences_providers.h"
#include "roles/app_update/app_update_role.h"
#include "ruleset_test_support.h"
#include "testing/standin_process.h"
#include "updates/app_update/updates_folder.h"
#include "updates/connection_up.h"

namespace vesk::updates::testing {

using namespace std::chrono_literals;
using updates::testing::connectionSwitchProvider;

// The callbacks write into this object through `this`, so it must stay in place for as long as
// anything holds the view.
RecordingView::RecordingView() {
  view->hasNavigator = [] { return true; };
  view->showUpdateDialog =
      [this](AppUpdateManifest offer) -> QCoro::Task<std::optional<AppUpdateChoice>> {
    // Recorded before the wait, so a test can see that a dialog is open while holdDialog keeps it
    // so.
    prompts.push_back(std::move(offer));
    while (holdDialog) co_await QCoro::sleepFor(5ms);
    // Read when the dialog closes, so a test may still change the answer while it is held.
    co_return answer;
  };
  view->showMessageDialog = [this](std::string title, std::string message) -> QCoro::Task<void> {
    messages.emplace_back(std::move(title), std::move(message));
    co_return;
  };
  view->nextFrame = [this]() -> QCoro::Task<void> {
    ++frames;
    co_return;
  };
  view->quitApp = [this]() -> QCoro::Task<void> {
    ++quits;
    co_return;
  };
}

CheckerFixture::CheckerFixture(const nlohmann::ordered_json& appUpdate, std::string buildNumber,
                               std::vector<std::string> launchArgs, bool start)
    : server_(standin::testing::startInProcess({{"app_update", appUpdate}})),
      store_(foundation::SharedPreferences::open(dir_.filePath("shared_preferences.json"))) {
  // Without `start` there is no container yet: only restart() may follow, and checker() or
  // connect() have nothing to work on until then.
  if (start) build(std::move(buildNumber), std::move(launchArgs));
}

CheckerFixture::~CheckerFixture() {
  settle();
  // The subscription goes first, because its callback writes into this fixture, then the
  // container. The short spin lets released work finish while server and store still exist.
  alive_.close();
  container_.reset();
  vesk::testing::spinFor(20ms);
}

void CheckerFixture::settle() {
  // Quiet for 20 ms and for several turns of the event loop: a loaded machine may let 20 ms pass
  // within one turn, before what is waiting has even begun.
  auto quietSince = std::chrono::steady_clock::now();
  int quietTurns = 0;
  const auto deadline = quietSince + 5s;
  // Both counts must be reached since the last write seen: a write noticed at 15 ms puts the end
  // at 35 ms or later. The deadline is fixed at the start, so endless writing cannot hang the
  // test.
  while ((std::chrono::steady_clock::now() - quietSince < 20ms || quietTurns < 10) &&
         std::chrono::steady_clock::now() < deadline) {
    vesk::testing::spinFor(1ms);
    ++quietTurns;
    if (store_->writing()) {
      quietSince = std::chrono::steady_clock::now();
      quietTurns = 0;
    }
  }
}

void CheckerFixture::restart(std::string buildNumber, std::vector<std::string> launchArgs) {
  settle();
  alive_.close();
  container_.reset();
  // Otherwise state() could answer with a state of the previous run.
  states.clear();
  vesk::testing::spinFor(10ms);
  build(std::move(buildNumber), std::move(launchArgs));
}

void CheckerFixture::build(std::string buildNumber, std::vector<std::string> launchArgs) {
  foundation::HttpClientSettings http;
  http.timeouts = {5s, 5s, 5s};
  http.retryDelay = 10ms;
  http.tls = standin::testing::trustingTestCa();
  auto client = std::make_shared<foundation::AppHttpClient>("VeskVPN/1.6.3 (windows)", http);
  client->setProxyPort(proxy_.port());
  // The settings get a copy of the pointer, so when a test moves `*now`, a running checker sees
  // the new time.
  const auto now = this->now;
  // No spread makes the first check come exactly firstDelay after connecting, and the limits are
  // cut to fractions of a second.
  const AppUpdateSettings settings{
      .contentHost = server_->origin(),
      .keys = trustedUpdateKeys(),
      .firstDelayBase = firstDelay,
      .firstDelaySpread = 0s,
      .cleanUpRetry = 50ms,
      .disconnectLimit = 300ms,
      .reconnectLimit = 300ms,
      .clock = [now] { return *now; },
  };
  const foundation::AppInfoEntity info{.name = "VeskVPN",
                                       .version = "1.6.3",
                                       .buildNumber = buildNumber,
                                       .operatingSystem = "windows"};
  const auto connection = this->connection;
  container_ = std::make_unique<foundation::ProviderContainer>(std::vector<foundation::Override>{
      foundation::httpClientProvider.overrideWithValue(client),
      foundation::appInfoProvider.overrideWithValue(info),
      foundation::sharedPreferencesProvider.overrideWithValue(store_),
      foundation::launchArgsProvider.overrideWithValue(std::move(launchArgs)),
      appUpdateSettingsProvider.overrideWithValue(settings),
      updatesFolderProvider.overrideWithValue(updates()),
      appUpdateViewProvider.overrideWithValue(view.view),
      connectionUpProvider.overrideWith(
          [](foundation::Ref& ref) { return ref.watch(connectionSwitchProvider); }),
      updateConnectionProvider.overrideWith([connection](foundation::Ref& ref) {
        auto* container = &ref.container();
        // Sets the plain flag and the provider together, so connected() and those watching
        // connectionUpProvider agree.
        const auto flip = [container, connection](bool up) {
          connection->up = up;
          container->notifier(connectionSwitchProvider)->set(up);
        };
        return UpdateConnection{
            .connected = [connection] { return connection->up; },
            .settledDisconnected = [connection]() -> QCoro::Task<bool> {
              co_return connection->settlesDisconnected;
            },
            .abortConnection = [connection, flip]() -> QCoro::Task<void> {
              ++connection->aborts;
              // The hook runs while the connection still counts as up; it goes down only after
              // abortTakes has passed.
              if (connection->duringAbort) connection->duringAbort();
              if (connection->abortTakes > 0ms) co_await QCoro::sleepFor(connection->abortTakes);
              flip(false);
              co_return;
            },
            .reconnectIfDisconnected = [connection, flip]() -> QCoro::Task<void> {
              ++connection->reconnects;
              flip(true);
              co_return;
            },
        };
      }),
  });
  alive_ = container_->listen(
      appUpdateCheckerProvider,
      [this](const AppUpdateState*, const AppUpdateState& state) {
        // Stored before the hook runs, so onState can already use state().
        states.push_back(state);
        if (onState) onState(state);
      },
      true);
  // Carries the connection over a restart: if it was up before, the new checker finds it up and
  // starts its schedule.
  connect(connection->up);
}

void CheckerFixture::serve(const nlohmann::ordered_json& appUpdate) {
  server_->loadScenario({{"app_update", appUpdate}});
}

void CheckerFixture::connect(bool up) {
  // The flag comes first, so a listener woken by the switch that asks connected() gets the new
  // value.
  connection->up = up;
  container_->notifier(connectionSwitchProvider)->set(up);
  // Until the checker has heard it.
  vesk::testing::spinUntil([&] { return checker()->scheduler().enabled() == up; });
}

// Belongs to the current container, so a pointer kept across restart() would be the old checker.
std::shared_ptr<AppUpdateChecker> CheckerFixture::checker() {
  return container_->notifier(appUpdateCheckerProvider);
}

// Needs a recorded state, so build() must have run since `states` was last cleared.
const AppUpdateState& CheckerFixture::state() { return states.back(); }

// Reads the server's log, which restart() leaves alone, so the count runs on from one run of the
// app to the next.
int CheckerFixture::offerRequests() const {
  int count = 0;
  for (const auto& entry : server_->requests().entries())
    if (entry.path == standin::AppUpdateRole::kOfferPath) ++count;
  return count;
}

int CheckerFixture::installerRequests() const {
  int count = 0;
  for (const auto& entry : server_->requests().entries())
    if (entry.path.ends_with(".exe")) ++count;
  return count;
}

}  // namespace vesk::updates::testing
