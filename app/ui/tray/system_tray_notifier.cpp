#include "ui/tray/system_tray_notifier.h"

#include "async/unhandled_errors.h"
#include "logging/logger.h"
#include "ui/platform/plugin_providers.h"
#include "ui/window/window_notifier.h"

namespace vesk::ui {
namespace {

QString& trayIconPath() {
  static QString path;
  return path;
}

}  // namespace

void setTrayIconPath(QString path) { trayIconPath() = std::move(path); }

QCoro::Task<foundation::Unit> SystemTrayNotifier::build() {
  auto* tray = ref().read(trayPluginProvider);
  if (!tray->setIcon(trayIconPath()))
    foundation::loggerFor(*this).warning("tray icon image missing [" +
                                         trayIconPath().toStdString() + "]");
  tray->setToolTip("Vesk VPN");
  tray->setContextMenu({{"show", "Show Vesk VPN"}, {"", "", true, true}, {"quit", "Quit"}});
  auto& container = ref().container();
  QObject::connect(tray, &plugins::Tray::menuItemClicked, tray, [&container](const QString& key) {
    auto window = container.notifier(windowNotifierProvider);
    if (key == "show") foundation::runDetached(window->showAppWindow(true));
    if (key == "quit") foundation::runDetached(window->quitApp());
  });
  QObject::connect(tray, &plugins::Tray::iconClicked, tray, [&container] {
    foundation::runDetached(container.notifier(windowNotifierProvider)->toggleAppWindow());
  });
  ref().onDispose([tray] {
    QObject::disconnect(tray, nullptr, nullptr, nullptr);
    tray->destroy();
  });
  co_return foundation::Unit{};
}

foundation::AsyncNotifierProvider<SystemTrayNotifier> systemTrayNotifierProvider(
    "systemTrayNotifierProvider");

}  // namespace vesk::ui
