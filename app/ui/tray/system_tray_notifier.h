#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "async/unit.h"
#include "providers/providers.h"
#include "ui/shell/shell_connection.h"
#include "ui/tray/system_scheme_watcher.h"
#include "vesk/plugins/tray.h"

namespace vesk::ui {

// The tray icon: its picture, tooltip and menu follow the connection, the active location's
// latency and whether a profile exists; clicks on it and its menu become window and connection
// actions.
class SystemTrayNotifier : public foundation::AsyncNotifier<foundation::Unit> {
 public:
  QCoro::Task<foundation::Unit> build() override;

  // Sets icon, tooltip and menu from the watched inputs, in that order.
  QCoro::Task<void> refreshTray();
  // `connection` toggles the connection, `quit` runs the quit sequence; other keys do nothing.
  QCoro::Task<void> handleTrayMenuClick(QString key);

 private:
  void registerListener(plugins::Tray& tray);
  // Sets the icon of the status last shown again, for the system's current light or dark setting.
  void refreshIcon();

  QList<plugins::TrayMenuItem> menu_;
  std::optional<ShellConnectionStatus> shown_;
  std::unique_ptr<SystemSchemeWatcher> schemeWatcher_;
};
extern foundation::AsyncNotifierProvider<SystemTrayNotifier> systemTrayNotifierProvider;

// The resource that holds an icon asset path ("assets/images/..."): the tray icons are built
// into the app.
QString trayIconResource(const QString& assetPath);

}  // namespace vesk::ui
