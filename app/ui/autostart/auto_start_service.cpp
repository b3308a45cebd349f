/*
 * Chooses the start-at-login service at compile time, Windows or XDG, and offers it through a
 * provider.
 */
#include "ui/autostart/auto_start_service.h"

#ifdef Q_OS_WIN
#include "ui/autostart/windows_auto_start.h"
#else
#include "ui/autostart/xdg_autostart.h"
#endif

namespace vesk::ui {

// Both parts must occur, with matching case: a path under "WindowsApps" that lacks the package
// name gives false.
bool isStoreInstall(const QString& programPath, const QString& packageName) {
  return programPath.contains(QStringLiteral("WindowsApps")) && programPath.contains(packageName);
}

std::shared_ptr<AutoStartService> makePlatformAutoStartService() {
#ifdef Q_OS_WIN
  return std::make_shared<WindowsAutoStart>();
#else
  return std::make_shared<XdgAutostart>();
#endif
}

foundation::Provider<std::shared_ptr<AutoStartService>> autoStartServiceProvider(
    "autoStartServiceProvider", [](foundation::Ref&) { return makePlatformAutoStartService(); });

}  // namespace vesk::ui
