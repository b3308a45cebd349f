/*
 * Keeps start at login as one desktop entry file whose name comes from the app name. Enabling
 * writes the whole entry anew, disabling removes the file, and the query reads it back and
 * compares its command with the one the current setup would give. All three find the file through
 * entryPath(), so setup() must come first and a changed app name points them at another file.
 */
#include "ui/autostart/xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "files/atomic_file.h"
#include "ui/links/url_scheme.h"

namespace vesk::ui {
namespace {

// Each UTF-16 unit outside ASCII letters, digits, '-', '_' and '.' becomes a dash, so "My App"
// gives "My-App" and a slash cannot lead into another folder.
QString safeFileName(const QString& name) {
  QString safe;
  for (const auto c : name)
    safe += (c.isLetterOrNumber() && c.unicode() < 128) || c == '-' || c == '_' || c == '.'
                ? c
                : QChar('-');
  // An empty name becomes "app", and ".tool" becomes "apptool" with its dot kept, "app.tool", so
  // the file is never a hidden one.
  return safe.isEmpty() || safe.startsWith('.') ? QStringLiteral("app") + safe : safe;
}

// The value of `key` in the [Desktop Entry] group, if the entry has it.
std::optional<QString> entryValue(const QByteArray& entry, const QByteArray& key) {
  bool inGroup = false;
  // Trimming also drops the '\r' of files with Windows line ends. The first matching key wins.
  for (const auto& raw : entry.split('\n')) {
    const auto line = raw.trimmed();
    if (line.startsWith('[')) {
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inGroup) continue;
    // Only the first '=' separates key and value, so "Exec=tool --mode=1" yields "tool --mode=1".
    const auto equals = line.indexOf('=');
    if (equals < 0 || line.left(equals).trimmed() != key) continue;
    return QString::fromUtf8(line.mid(equals + 1).trimmed());
  }
  return std::nullopt;
}

}  // namespace

QByteArray autostartEntryFor(const QString& appName, const QString& program,
                             const QStringList& arguments) {
  QString exec = quotedExecArgument(program);
  for (const auto& argument : arguments) exec += ' ' + quotedExecArgument(argument);
  QString name = appName;
  // A line break in the name would end the Name line and let the rest be read as a key of its own.
  name.replace('\n', ' ');
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         name.toUtf8() +
         "\n"
         "Exec=" +
         exec.toUtf8() +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

QString XdgAutostart::entryPath() const {
  const QDir config(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  return config.filePath(QStringLiteral("autostart/") + safeFileName(setup_.appName) +
                         QStringLiteral(".desktop"));
}

std::expected<bool, QString> XdgAutostart::isEnabled() {
  QFile file(entryPath());
  if (!file.exists()) return false;
  if (!file.open(QIODevice::ReadOnly))
    return std::unexpected("cannot read " + file.fileName() + ": " + file.errorString());
  const auto entry = file.readAll();
  // Another program's entry under the same name, or one this program has moved from, is off.
  QString exec = quotedExecArgument(setup_.programPath);
  // This must build the command just as autostartEntryFor() does; a difference in quoting or
  // spacing would make an entry written by enable() read as off.
  for (const auto& argument : setup_.arguments) exec += ' ' + quotedExecArgument(argument);
  // A missing key gives nullopt, which differs from any string: without Exec the entry is off,
  // while without the two switches below it stays on.
  if (entryValue(entry, "Exec") != exec) return false;
  if (entryValue(entry, "Hidden") == QStringLiteral("true")) return false;
  if (entryValue(entry, "X-GNOME-Autostart-enabled") == QStringLiteral("false")) return false;
  return true;
}

std::expected<void, QString> XdgAutostart::enable() {
  const auto path = entryPath();
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(QFileInfo(path).path()))
    return std::unexpected("cannot make the folder of " + path);
  // A file of the desktop's own folder, readable as such files are.
  return foundation::writeFileAtomically(
      path, autostartEntryFor(setup_.appName, setup_.programPath, setup_.arguments), ".tmp",
      foundation::kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

std::expected<void, QString> XdgAutostart::disable() {
  QFile file(entryPath());
  // A file that is already gone counts as success, so disabling twice is fine.
  if (file.exists() && !file.remove())
    return std::unexpected("cannot remove " + file.fileName() + ": " + file.errorString());
  return {};
}

}  // namespace vesk::ui
