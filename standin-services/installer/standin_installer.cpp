// The stand-in of the operator's installer, for development builds and tests: what the content
// host serves as the installer to download. It records the arguments it was started with in the
// log that "/LOG=" names (install.log), waits as an install would, and starts the app again with
// "--updated", and "--reconnect" when "/VESKRECONNECT=true" says the app was connected.
//
// The app it starts: VESK_STANDIN_RELAUNCH when set, else "VeskVPN" in the folder above the log's
// (the updates folder sits in the program folder). VESK_STANDIN_INSTALLER_DELAY_MS sets the wait
// (default 2000 ms, time for the app to quit).

#include <chrono>
#include <iostream>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace {

QString valueOf(const QStringList& arguments, const QString& prefix) {
  for (const auto& argument : arguments)
    if (argument.startsWith(prefix)) return argument.mid(prefix.size());
  return {};
}

bool writeLog(const QString& path, const QStringList& lines) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  for (const auto& line : lines) file.write(line.toUtf8() + '\n');
  return file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = app.arguments().mid(1);
  const QString logPath = valueOf(arguments, QStringLiteral("/LOG="));
  if (logPath.isEmpty()) {
    std::cerr << "standin-installer: no /LOG= argument" << std::endl;
    return 2;
  }
  QStringList log{QStringLiteral("stand-in installer: %1 arguments").arg(arguments.size())};
  log += arguments;
  if (!arguments.contains(QStringLiteral("/VESKUPDATE=1"))) {
    log += QStringLiteral("not an update (/VESKUPDATE=1 missing): nothing started");
    return writeLog(logPath, log) ? 3 : 4;
  }

  QString program = qEnvironmentVariable("VESK_STANDIN_RELAUNCH");
  if (program.isEmpty())
    program = QFileInfo(logPath).dir().absoluteFilePath(QStringLiteral("../VeskVPN"));
  QStringList relaunch{QStringLiteral("--updated")};
  if (valueOf(arguments, QStringLiteral("/VESKRECONNECT=")) == QStringLiteral("true"))
    relaunch += QStringLiteral("--reconnect");

  if (!writeLog(logPath, log)) return 4;
  bool ok = false;
  const int delay = qEnvironmentVariableIntValue("VESK_STANDIN_INSTALLER_DELAY_MS", &ok);
  std::this_thread::sleep_for(std::chrono::milliseconds(ok ? delay : 2000));

  QProcess process;
  process.setProgram(QFileInfo(program).absoluteFilePath());
  process.setArguments(relaunch);
  process.setStandardInputFile(QProcess::nullDevice());
  const bool started = process.startDetached();
  log += QStringLiteral("%1 %2 %3")
             .arg(started ? QStringLiteral("started") : QStringLiteral("could not start"),
                  process.program(), relaunch.join(' '));
  if (!writeLog(logPath, log)) return 4;
  return started ? 0 : 5;
}
