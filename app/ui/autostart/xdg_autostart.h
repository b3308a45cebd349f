#pragma once

#include <QByteArray>
#include <QString>

#include "ui/autostart/auto_start_service.h"

namespace vesk::ui {

// Start at login on a desktop that follows the XDG autostart rules: an entry in the autostart
// folder of the user's config folder ($XDG_CONFIG_HOME, the run's own in tests). The entry counts
// as on while it starts this program and neither "Hidden=true" nor
// "X-GNOME-Autostart-enabled=false" switches it off.
class XdgAutostart : public AutoStartService {
 public:
  void setup(const AutoStartSetup& setup) override { setup_ = setup; }
  std::expected<bool, QString> isEnabled() override;
  std::expected<void, QString> enable() override;
  std::expected<void, QString> disable() override;

  // The entry's path: <config>/autostart/<app name>.desktop, the name kept to safe characters.
  QString entryPath() const;

 private:
  AutoStartSetup setup_;
};

// The autostart entry that starts `program` with `arguments`.
QByteArray autostartEntryFor(const QString& appName, const QString& program,
                             const QStringList& arguments);

}  // namespace vesk::ui
