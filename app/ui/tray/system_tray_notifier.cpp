#include "ui/tray/system_tray_notifier.h"

#include "async/unhandled_errors.h"
#include "i18n/translations.h"
#include "logging/logger.h"
#include "profiles/data/profile_providers.h"
#include "ui/platform/plugin_providers.h"
#include "ui/shell/shell_connection.h"
#include "ui/theme/theme.h"
#include "ui/tray/tray_menu.h"
#include "ui/window/window_notifier.h"

namespace vesk::ui {

QString trayIconResource(const QString& assetPath) { return QStringLiteral(":/") + assetPath; }

QCoro::Task<foundation::Unit> SystemTrayNotifier::build() {
  // The listener goes before every rebuild (the disposers run then), so each build sets it again.
  registerListener(*ref().read(trayPluginProvider));
  co_await refreshTray();
  co_return foundation::Unit{};
}

void SystemTrayNotifier::registerListener(plugins::Tray& tray) {
  auto& container = ref().container();
  auto* tray_ = &tray;
  QObject::connect(tray_, &plugins::Tray::iconClicked, tray_, [&container] {
    foundation::runDetached(container.notifier(windowNotifierProvider)->toggleAppWindow());
  });
  QObject::connect(tray_, &plugins::Tray::iconRightClicked, tray_,
                   [tray_] { tray_->popUpContextMenu(); });
  QObject::connect(tray_, &plugins::Tray::menuItemClicked, tray_, [this](const QString& key) {
    // Only an item of the menu last set counts.
    for (const auto& item : menu_)
      if (!item.separator && item.key == key) {
        foundation::runDetached(handleTrayMenuClick(key));
        return;
      }
  });
  // The disconnected icon follows the system's light or dark setting as it changes.
  schemeWatcher_ = std::make_unique<SystemSchemeWatcher>([this] { refreshIcon(); });
  // Until the next build, or the container's end.
  ref().onDispose([this, tray_] {
    QObject::disconnect(tray_, nullptr, nullptr, nullptr);
    schemeWatcher_.reset();
  });
}

QCoro::Task<void> SystemTrayNotifier::refreshTray() {
  const auto logger = foundation::loggerFor(*this);
  // Every input is watched before the first wait, so a change of any of them while another is
  // awaited still rebuilds the tray.
  ref().watch(i18n::translationsProvider);
  ref().watch(activeLatencyProvider);
  ref().watch(shellConnectionStatusProvider);
  ref().watch(profiles::hasAnyProfileProvider);
  const auto texts = co_await ref().readFuture(i18n::translationsProvider);
  int latency = 0;
  try {
    latency = co_await ref().readFuture(activeLatencyProvider);
  } catch (...) {
    logger.warning("error getting active proxy", foundation::errorText(std::current_exception()));
  }
  auto status = ShellConnectionStatus::disconnected;
  try {
    status = co_await ref().readFuture(shellConnectionStatusProvider);
  } catch (...) {
    logger.warning("error getting connection status",
                   foundation::errorText(std::current_exception()));
  }
  const auto shown = shownTrayStatus(status, latency);
  const bool hasProfile = ref().read(profiles::hasAnyProfileProvider).valueOr(false);

  auto* tray = ref().read(trayPluginProvider);
  shown_ = shown;
  refreshIcon();
  tray->setToolTip(trayTooltip(shown, latency, *texts));
  menu_ = buildTrayMenu(status, *texts, hasProfile);
  tray->setMenuLayoutDirection(trayMenuDirection(*texts));
  tray->setContextMenu(menu_);
}

void SystemTrayNotifier::refreshIcon() {
  if (!shown_) return;
  const auto icon = trayIconPath(*shown_, Theme::platformPrefersDark());
  if (!ref().read(trayPluginProvider)->setIcon(trayIconResource(icon)))
    foundation::loggerFor(*this).warning("tray icon image missing [" + icon.toStdString() + "]");
}

QCoro::Task<void> SystemTrayNotifier::handleTrayMenuClick(QString key) {
  auto& container = ref().container();
  if (key == kTrayConnectionItem) {
    co_await container.read(shellConnectionProvider)->toggleConnection();
  } else if (key == kTrayQuitItem) {
    co_await container.notifier(windowNotifierProvider)->quitApp();
  }
}

foundation::AsyncNotifierProvider<SystemTrayNotifier> systemTrayNotifierProvider(
    "systemTrayNotifierProvider");

}  // namespace vesk::ui
