#pragma once

#include <expected>
#include <memory>

#include <QString>
#include <QStringList>

#include "providers/providers.h"

namespace vesk::ui {

// What the start-at-login entry is made from.
struct AutoStartSetup {
  QString appName;
  QString programPath;
  QString packageName;
  QStringList arguments;
};

// A per-user entry that starts a program when the user logs in: the Run value with its
// StartupApproved flag on Windows, an XDG autostart entry elsewhere. Failures are texts.
class AutoStartService {
 public:
  virtual ~AutoStartService() = default;
  virtual void setup(const AutoStartSetup& setup) = 0;
  // True when the entry starts this program and the system has not switched it off.
  virtual std::expected<bool, QString> isEnabled() = 0;
  virtual std::expected<void, QString> enable() = 0;
  virtual std::expected<void, QString> disable() = 0;
};

// The store package the program is installed from when it runs out of the store's folder.
inline constexpr char kStorePackageName[] = "VeskLabs.VeskVPN";

// A program under "WindowsApps" whose path names the package is a store install.
bool isStoreInstall(const QString& programPath, const QString& packageName);

// The platform's service (Windows: the Run value; Linux: $XDG_CONFIG_HOME/autostart).
std::shared_ptr<AutoStartService> makePlatformAutoStartService();
extern foundation::Provider<std::shared_ptr<AutoStartService>> autoStartServiceProvider;

}  // namespace vesk::ui
