// Plays the app started again by the installer after an update, for the end-to-end test: a run of
// the real update checker on the preference store and updates folder the first run used, with the
// launch arguments the installer passed, the build the environment names as installed, and a
// connection that is down. When it has reported, it writes what it saw to VESK_PROBE_RESULT.
//
//   VESK_PROBE_PREFERENCES  the preference store's file
//   VESK_PROBE_UPDATES      the updates folder
//   VESK_PROBE_BUILD, VESK_PROBE_VERSION  the build and version now running
//   VESK_PROBE_RESULT       where the result goes (JSON)

#include <QCoreApplication>
#include <QSaveFile>
#include <nlohmann/json.hpp>

#include "account/notices/in_app_notification_controller.h"
#include "captured_log.h"
#include "directories/app_info.h"
#include "event_loop.h"
#include "preferences/preferences_providers.h"
#include "updates/app_update/app_update_checker.h"
#include "updates/app_update/update_connection.h"
#include "updates/app_update/updates_folder.h"
#include "updates/connection_up.h"

using namespace vesk;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<std::string> arguments;
  for (const auto& argument : app.arguments().mid(1)) arguments.push_back(argument.toStdString());
  testing::CapturedLog log;

  auto store = foundation::SharedPreferences::open(qEnvironmentVariable("VESK_PROBE_PREFERENCES"));
  const auto attemptBefore = store->getInt("app_update_attempt_build");
  int reconnects = 0;
  std::vector<std::string> messages;
  auto view = std::make_shared<updates::AppUpdateView>();
  view->showMessageDialog = [&](std::string title, std::string message) -> QCoro::Task<void> {
    messages.push_back(title + ": " + message);
    co_return;
  };
  foundation::ProviderContainer container(std::vector<foundation::Override>{
      foundation::appInfoProvider.overrideWithValue(foundation::AppInfoEntity{
          .name = "VeskVPN",
          .version = qEnvironmentVariable("VESK_PROBE_VERSION").toStdString(),
          .buildNumber = qEnvironmentVariable("VESK_PROBE_BUILD").toStdString(),
          .operatingSystem = "windows"}),
      foundation::sharedPreferencesProvider.overrideWithValue(store),
      foundation::launchArgsProvider.overrideWithValue(arguments),
      updates::updatesFolderProvider.overrideWithValue(qEnvironmentVariable("VESK_PROBE_UPDATES")),
      updates::appUpdateViewProvider.overrideWithValue(view),
      updates::connectionUpProvider.overrideWithValue(false),
      updates::updateConnectionProvider.overrideWithValue(updates::UpdateConnection{
          .connected = [] { return false; },
          .settledDisconnected = []() -> QCoro::Task<bool> { co_return true; },
          .abortConnection = []() -> QCoro::Task<void> { co_return; },
          .reconnectIfDisconnected = [&]() -> QCoro::Task<void> {
            ++reconnects;
            co_return;
          },
      }),
  });
  auto alive = container.listen(updates::appUpdateCheckerProvider, [](const auto*, const auto&) {});
  const auto toasts = container.read(account::inAppNotificationControllerProvider);
  const bool reconnect = std::ranges::find(arguments, "--reconnect") != arguments.end();
  testing::spinUntil([&] {
    return !messages.empty() || (!toasts->message().isEmpty() && (!reconnect || reconnects > 0));
  });

  nlohmann::ordered_json result{
      {"arguments", arguments},
      {"attemptBefore", attemptBefore ? nlohmann::ordered_json(*attemptBefore) : nullptr},
      {"attemptAfter", store->getInt("app_update_attempt_build")
                           ? nlohmann::ordered_json(*store->getInt("app_update_attempt_build"))
                           : nullptr},
      {"toast", toasts->message().toStdString()},
      {"messages", messages},
      {"reconnects", reconnects},
      {"log", log.lines(foundation::LogLevel::info)},
      {"warnings", log.lines(foundation::LogLevel::warning)},
  };
  QSaveFile file(qEnvironmentVariable("VESK_PROBE_RESULT"));
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(QByteArray::fromStdString(result.dump(2)));
  return file.commit() ? 0 : 1;
}
