#pragma once

#include <QList>
#include <QString>

#include "async/unit.h"
#include "providers/providers.h"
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

  QList<plugins::TrayMenuItem> menu_;
};
extern foundation::AsyncNotifierProvider<SystemTrayNotifier> systemTrayNotifierProvider;

// The resource that holds an icon asset path ("assets/images/..."): the tray icons are built
// into the app.
QString trayIconResource(const QString& assetPath);

}  // namespace vesk::ui
