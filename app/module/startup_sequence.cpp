#include "module/startup_sequence.h"

#include <chrono>

#include "account/notices/in_app_notification_controller.h"
#include "async/unhandled_errors.h"
#include "core/config/domain_strategy.h"
#include "core/outbounds/active_proxy_notifier.h"
#include "core/outbounds/proxy_snapshot_notifier.h"
#include "core/routing/local_routing_notifier.h"
#include "core/service/core_restart_signal.h"
#include "core/service/core_service.h"
#include "core/service/core_status.h"
#include "core/state/config_option_notifier.h"
#include "core/state/connection_notifier.h"
#include "directories/app_directories.h"
#include "directories/app_info.h"
#include "logging/log_paths.h"
#include "logging/logger.h"
#include "logging/qt_message_routing.h"
#include "module/app_update_view_binding.h"
#include "module/config_at_rest_step.h"
#include "module/connection_view_binding.h"
#include "module/toolkit_error_hook.h"
#include "module/translations_step.h"
#include "preferences/preferences_migration.h"
#include "preferences/preferences_providers.h"
#include "profiles/data/profile_providers.h"
#include "profiles/links/cryptolink_key.h"
#include "profiles/locations/selected_location_notifier.h"
#include "profiles/refresh/ip_routing_watch.h"
#include "startup/error_hooks.h"
#include "startup/startup_step.h"
#include "ui/about/describe_app_info.h"
#include "ui/autostart/auto_start_notifier.h"
#include "ui/platform/plugin_providers.h"
#include "ui/qml_modules.h"
#include "ui/root/app_root.h"
#include "ui/root/qml_prewarm.h"
#include "ui/root/startup_error_view.h"
#include "ui/shell/option_reconnect_notice.h"
#include "ui/tray/system_tray_notifier.h"
#include "ui/window/window_notifier.h"
#include "ui/window/window_preferences.h"
#include "updates/rulesets/ruleset_settlement.h"
#include "updates/rulesets/ruleset_start_guard.h"
#include "vesk/engine/view_host.h"

#include <QQuickWindow>

namespace vesk::app {

using namespace std::chrono_literals;
using foundation::namedLogger;
using foundation::runOptionalStartupStep;
using foundation::runStartupStep;

AppSession& appSession() {
  static AppSession session;
  return session;
}

void shutdownAppSession(VeskEngineRef engine) {
  auto& session = appSession();
  if (auto* view = engine::viewHostOf(engine); view && session.rootView)
    view->attachRootItem(nullptr);
  session.keptAlive.clear();
  session.qmlPrewarm.reset();
  session.notices.reset();
  session.rootView.reset();
  session.child.reset();
  session.root.reset();
}

namespace {

// The step fails (and start-up goes on) when the rule sets on disk cannot be put in order.
QCoro::Task<void> settleRulesets(QString dataDir) {
  auto settled = co_await updates::settleRulesetsAtStart(updates::RulesetStore(dataDir));
  if (!settled) throw std::runtime_error(settled.error());
}

QCoro::Task<void> setUpCore(foundation::ProviderContainer& root) {
  auto service = root.read(core::veskCoreServiceProvider);
  const auto logger = foundation::loggerFor(*service);
  const auto result = co_await service->setupCore();
  if (!result) {
    logger.error(result.error());
    service->publishStatus(core::CoreStopped{});
    account::showErrorNotice(*root.read(account::inAppNotificationControllerProvider),
                             result.error());
  } else {
    logger.info("core setup done");
    root.notifier(core::coreRestartSignalProvider)->increment();
  }
}

// The app reads its two update flags and vesk links from the command line; anything else is
// noted once so a mistyped flag does not pass in silence. Only its length: an argument may be a
// link in another spelling, with a token in it.
void reportUnknownArguments(const std::vector<std::string>& arguments) {
  for (const auto& argument : arguments) {
    if (argument == "--updated" || argument == "--reconnect" || argument.starts_with("vesk://"))
      continue;
    namedLogger("bootstrap")
        .warning("ignoring unknown launch argument of length [" + std::to_string(argument.size()) +
                 "]");
  }
}

// A failed mandatory step leaves the error view in the window instead of a black one that never
// draws: the step's name, the error's text without addresses or tokens, and Quit.
void showStartupError(VeskEngineRef engine, std::exception_ptr error) {
  auto* view = engine::viewHostOf(engine);
  if (!view) return;
  auto step = foundation::lastFailedStartupStep();
  if (step.empty()) step = "start-up";
  ui::registerQmlModules();
  auto errorView = std::make_unique<ui::StartupErrorView>(
      QString::fromStdString(step), ui::presentableStartupError(foundation::errorText(error)));
  if (!errorView->attach(*view)) return;
  appSession().rootView = std::move(errorView);
  view->window()->show();
}

QCoro::Task<bool> checkForwardingNow(foundation::ProviderContainer* container) {
  co_return container->notifier(core::localRoutingNotifierProvider)->checkForwardingNow();
}

// The hub watch and failover see the IP-forwarding check's alert and ask it before blaming a hub.
profiles::IpRoutingWatch forwardingCheckWatch(foundation::Ref& ref) {
  auto* container = &ref.container();
  return profiles::IpRoutingWatch{
      .alertUp =
          [](foundation::Ref& watcher) {
            return watcher.watch(core::localRoutingNotifierProvider).has_value();
          },
      .checkForwardingNow = [container] { return checkForwardingNow(container); }};
}

}  // namespace

QCoro::Task<void> runStartup(VeskEngineRef engine, std::vector<std::string> launchArgs) {
  auto* view = engine::viewHostOf(engine);
  if (view) view->deferFirstFrame();
  foundation::initLogging(std::make_shared<foundation::ConsoleLogPrinter>());
  foundation::routeQtMessagesToLogger();
  if (view) installToolkitErrorHook(*view->qmlEngine());
  foundation::installPlatformErrorHook();
  const auto started = std::chrono::steady_clock::now();

  // A new start replaces an earlier session (tests start more than once per process).
  shutdownAppSession(engine);
  auto& session = appSession();
  if (view) session.qmlPrewarm = std::make_unique<ui::QmlPrewarm>(*view);
  session.root = std::make_unique<foundation::ProviderContainer>(std::vector<foundation::Override>{
      foundation::environmentProvider.overrideWithValue(foundation::Environment::prod),
      foundation::launchArgsProvider.overrideWithValue(launchArgs),
      // Every core start runs through the rule-set guard, over the app's data folder.
      core::coreStartGuardProvider.overrideWith(
          [](foundation::Ref& ref) -> std::shared_ptr<core::CoreStartGuard> {
            const QString dataDir =
                ref.read(foundation::appDirectoriesProvider).requireValue().dataDir;
            return std::make_shared<updates::RulesetStartGuard>(updates::RulesetStore(dataDir));
          }),
      profiles::ipRoutingWatchProvider.overrideWith(forwardingCheckWatch)});
  auto& root = *session.root;
  const auto bootstrap = namedLogger("bootstrap");

  // 1: directories; the app log file starts as soon as they are known, so the step's own
  // "initialized" line is its first line.
  auto directories = co_await runStartupStep<foundation::AppDirectories>(
      "directories", [&root]() -> QCoro::Task<foundation::AppDirectories> {
        auto resolved = co_await root.future(foundation::appDirectoriesProvider);
        foundation::enableFileLogging(
            root.read(foundation::logPathResolverProvider).appLogFile().toStdString());
        co_return resolved;
      });

  reportUnknownArguments(launchArgs);

  // 2: rule sets on disk.
  co_await runOptionalStartupStep(
      "rulesets", [dataDir = directories.dataDir] { return settleRulesets(dataDir); });

  // 3, 4: app information and the preference store.
  auto appInfo = co_await runStartupStep<foundation::AppInfoEntity>(
      "app info", [&root] { return root.future(foundation::appInfoProvider); });
  co_await runStartupStep<std::shared_ptr<foundation::SharedPreferences>>(
      "preferences", [&root] { return root.future(foundation::sharedPreferencesProvider); });

  // 5, 6: the encrypted-link key, then the preference layout.
  co_await runStartupStep<void>("vesk token decryptor", []() -> QCoro::Task<void> {
    // Only shows that the key can be built; no copy of it is kept.
    profiles::loadCryptolinkKey();
    co_return;
  });
  co_await runStartupStep<void>("preferences migration", [&root]() -> QCoro::Task<void> {
    auto store = root.read(foundation::sharedPreferencesProvider).requireValue();
    co_await foundation::runPreferencesMigration(store, core::normalizeDomainStrategy);
  });

  // 7, 8: the window, then the silent-start check.
  co_await runStartupStep<foundation::Unit>(
      "window controller", [&root] { return root.future(ui::windowNotifierProvider); });
  const bool silent = root.read(ui::silentStartProvider());
  bootstrap.debug(std::string("silent start [") + (silent ? "Enabled" : "Disabled") + "]");
  if (silent) {
    bootstrap.debug("silent start, remain hidden accessible via tray");
  } else {
    co_await root.notifier(ui::windowNotifierProvider)->showAppWindow(false);
  }

  // 9 to 11: start at login, the log folder, the runtime log level.
  // A start-at-login entry that cannot be read is no reason to stop: the step is logged and the
  // app starts without it.
  co_await runOptionalStartupStep("auto start service", [&root]() -> QCoro::Task<void> {
    co_await root.future(ui::autoStartNotifierProvider);
  });
  co_await runStartupStep<std::shared_ptr<foundation::LogRepository>>(
      "logs repository", [&root] { return root.future(foundation::logRepositoryProvider); });
  co_await runStartupStep<void>("logger controller", []() -> QCoro::Task<void> {
    foundation::applyRuntimeLogLevel();
    co_return;
  });
  bootstrap.info(ui::describeAppInfo(appInfo));

  // 13 to 15: profiles, leftovers of old layouts, texts.
  co_await runStartupStep<std::shared_ptr<profiles::ProfileRepository>>(
      "profile repository", [&root] { return root.future(profiles::profileRepositoryProvider); });
  co_await runOptionalStartupStep("config at-rest migration",
                                  [&root] { return runConfigAtRestMigration(root); });
  co_await runStartupStep<void>("translations", [&root] { return loadTranslations(root); });

  // 16, 17: the active profile (briefly) and the core.
  co_await runOptionalStartupStep(
      "active profile",
      [&root]() -> QCoro::Task<void> { co_await root.future(profiles::activeProfileProvider); },
      1000ms);
  co_await runOptionalStartupStep("vesk-core", [&root] { return setUpCore(root); });

  // 18: the connection state, its options watcher, the active outbound and the locations stay
  // alive for the whole run.
  session.keptAlive.push_back(
      root.listen(core::connectionNotifierProvider, [](const auto*, const auto&) {}));
  session.keptAlive.push_back(
      root.listen(core::configOptionNotifierProvider, [](const auto*, const auto&) {}));
  session.keptAlive.push_back(
      root.listen(core::activeProxyNotifierProvider, [](const auto*, const auto&) {}));
  // The IP-forwarding check follows the connection whatever screen is open.
  session.keptAlive.push_back(
      root.listen(core::localRoutingNotifierProvider, [](const auto*, const auto&) {}));
  // The saved group follows the live one, and a location picked while disconnected reaches the
  // core at the next connect, whatever screen is open.
  session.keptAlive.push_back(
      root.listen(core::proxySnapshotNotifierProvider, [](const auto*, const auto&) {}));
  session.keptAlive.push_back(
      root.listen(profiles::selectedLocationNotifierProvider, [](const auto*, const auto&) {}));

  // 19: the tray, only once a profile is known to exist.
  if (root.read(profiles::hasAnyProfileProvider).valueOr(false)) {
    co_await runOptionalStartupStep(
        "system tray",
        [&root]() -> QCoro::Task<void> { co_await root.future(ui::systemTrayNotifierProvider); },
        1000ms);
  } else {
    bootstrap.debug("system tray init deferred — no authenticated profile");
  }

  // A silent start keeps the window hidden only while a tray icon can bring it back.
  if (silent && !root.read(ui::trayPluginProvider)->isInstalled()) {
    bootstrap.info("no tray icon to come back from, showing the window");
    co_await root.notifier(ui::windowNotifierProvider)->showAppWindow(false);
  }

  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  bootstrap.info("bootstrap took [" + std::to_string(took.count()) + "ms]");

  session.child = std::make_unique<foundation::ProviderContainer>(
      std::vector<foundation::Override>{}, session.root.get());
  if (view) {
    ui::registerQmlModules();
    auto appRoot = std::make_unique<ui::AppRoot>(*session.child, *view);
    session.keptAlive.push_back(applyLocale(*session.child, *appRoot));
    appRoot->attach();
    bindAppUpdateView(*session.child, *view);
    bindConnectionView(*session.child);
    session.keptAlive.push_back(ui::followOptionReconnects(*session.child));
    session.rootView = std::move(appRoot);
    session.notices = std::make_unique<ui::UserNoticePresenter>(*session.child);
    view->allowFirstFrame();
    session.qmlPrewarm.reset();
  }
}

QCoro::Task<void> appMain(VeskEngineRef engine, std::vector<std::string> launchArgs) {
  static bool shutdownConnected = false;
  if (!std::exchange(shutdownConnected, true))
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp,
                     [engine] { shutdownAppSession(engine); });
  try {
    co_await runStartup(engine, std::move(launchArgs));
  } catch (...) {
    const auto error = std::current_exception();
    foundation::reportUnhandledError(error);
    showStartupError(engine, error);
  }
}

}  // namespace vesk::app
