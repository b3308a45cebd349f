#pragma once

#include <expected>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace vesk::updates {

// The operator's installer's command line, one argument each: "/SILENT", "/SUPPRESSMSGBOXES",
// "/NORESTART", "/VESKUPDATE=1", "/VESKRECONNECT=" "true" or "false" (whether the app was
// connected just before), "/LOG=" and the full path of its log.
QStringList installerArguments(const QString& logPath, bool connected);

// The installer could not be started: the system's reason.
struct InstallerStartError {
  std::string reason;
  bool operator==(const InstallerStartError&) const = default;
};

// Starts `program` with `arguments` as a process of its own that outlives the app: not through a
// shell, no standard streams attached, in the app's working directory with its environment.
// Completes once the system has started it.
QCoro::Task<std::expected<void, InstallerStartError>> startInstaller(QString program,
                                                                     QStringList arguments);

}  // namespace vesk::updates
