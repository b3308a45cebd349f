/*
 * Each operation first refuses a store install, then passes the app name, and where needed the
 * command line, to the Run value helpers. A status other than ERROR_SUCCESS comes back as text in
 * the error of the std::expected. setup() has to run first, because the name and the command are
 * both read from setup_.
 */
#include "ui/autostart/windows_auto_start.h"

#include <QDir>

#include "run_key_win32.h"

namespace vesk::ui {
namespace {

// isEnabled() and enable() both take their command from here, so the same setup gives them the
// same text. Only the program path gets native separators; arguments pass unchanged.
std::wstring commandOf(const AutoStartSetup& setup) {
  std::vector<std::wstring> arguments;
  for (const auto& argument : setup.arguments) arguments.push_back(argument.toStdWString());
  return autostart::runCommandFor(QDir::toNativeSeparators(setup.programPath).toStdWString(),
                                  arguments);
}

QString failure(const char* what, LONG status) {
  return QStringLiteral("%1 failed with status %2").arg(QLatin1String(what)).arg(status);
}

}  // namespace

std::expected<void, QString> WindowsAutoStart::checkOrdinaryInstall() const {
  if (isStoreInstall(setup_.programPath, setup_.packageName))
    return std::unexpected(
        QStringLiteral("start at login of a store install is not available in this build"));
  return {};
}

std::expected<bool, QString> WindowsAutoStart::isEnabled() {
  if (auto ordinary = checkOrdinaryInstall(); !ordinary) return std::unexpected(ordinary.error());
  LONG status = ERROR_SUCCESS;
  // The bool alone cannot tell an entry that is off from a failed read, so status is checked
  // before the answer is used.
  const bool enabled =
      autostart::isRunEntryEnabled(setup_.appName.toStdWString(), commandOf(setup_), &status);
  if (status != ERROR_SUCCESS) return std::unexpected(failure("reading the Run value", status));
  return enabled;
}

std::expected<void, QString> WindowsAutoStart::enable() {
  if (auto ordinary = checkOrdinaryInstall(); !ordinary) return ordinary;
  const LONG status = autostart::enableRunEntry(setup_.appName.toStdWString(), commandOf(setup_));
  if (status != ERROR_SUCCESS) return std::unexpected(failure("writing the Run value", status));
  return {};
}

std::expected<void, QString> WindowsAutoStart::disable() {
  if (auto ordinary = checkOrdinaryInstall(); !ordinary) return ordinary;
  const LONG status = autostart::disableRunEntry(setup_.appName.toStdWString());
  if (status != ERROR_SUCCESS) return std::unexpected(failure("removing the Run value", status));
  return {};
}

}  // namespace vesk::ui
