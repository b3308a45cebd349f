/*
 * Builds the installer's argument list and starts the installer as a detached process, so it can
 * keep running when the app quits. Success means only that the process was started; how it ends is
 * not seen here.
 */
#include "updates/app_update/installer_launch.h"

#include <QProcess>

namespace vesk::updates {

QStringList installerArguments(const QString& logPath, bool connected) {
  return {QStringLiteral("/SILENT"),
          QStringLiteral("/SUPPRESSMSGBOXES"),
          QStringLiteral("/NORESTART"),
          QStringLiteral("/VESKUPDATE=1"),
          QStringLiteral("/VESKRECONNECT=") +
              (connected ? QStringLiteral("true") : QStringLiteral("false")),
          QStringLiteral("/LOG=") + logPath};
}

QCoro::Task<std::expected<void, InstallerStartError>> startInstaller(QString program,
                                                                     QStringList arguments) {
  QProcess process;
  process.setProgram(program);
  // Each argument stays one argument: the system's own quoting where a command line is built.
  process.setArguments(arguments);
  // All three streams go to the null device, so the installer does not depend on streams that
  // belong to the app.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  qint64 pid = 0;
  if (!process.startDetached(&pid))
    co_return std::unexpected(InstallerStartError{process.errorString().toStdString()});
  co_return {};
}

}  // namespace vesk::updates
