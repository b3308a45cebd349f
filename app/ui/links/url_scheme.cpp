/*
 * Makes this program the current user's handler for a URL scheme. On Windows the work goes to a
 * platform helper; elsewhere a desktop entry is generated and the user's mimeapps.list is merged
 * with a default for the scheme, both written by a background thread. The text builders touch no
 * files, so the thread only reads, merges and writes.
 */
#include "ui/links/url_scheme.h"

#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "files/atomic_file.h"

#ifdef Q_OS_WIN
#include "url_scheme_win32.h"
#endif

namespace vesk::ui {
namespace {

// Puts `scheme`'s default handler into mimeapps.list, keeping every other line.
QByteArray withDefaultHandler(const QByteArray& existing, const QByteArray& mimeType) {
  const QByteArray entry = mimeType + "=" + kDesktopEntryName;
  QList<QByteArray> lines = existing.split('\n');
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // Index of the section header, or -1 while it has not been found. The loop stops at the next
  // header, so an entry for the same type in another section is left alone.
  qsizetype section = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const auto line = lines[i].trimmed();
    if (line == "[Default Applications]")
      section = i;
    else if (section >= 0 && line.startsWith('['))
      break;
    else if (section >= 0 && line.startsWith(mimeType + "=")) {
      // Replaced in place, so registering again does not add a second line.
      lines[i] = entry;
      return lines.join('\n') + '\n';
    }
  }
  if (section < 0) {
    // A blank line sets the new section off from earlier content; an empty list gets none.
    if (!lines.isEmpty()) lines << QByteArray();
    lines << "[Default Applications]" << entry;
  } else {
    // Directly below the header, which is sure to be inside the section whatever follows it.
    lines.insert(section + 1, entry);
  }
  return lines.join('\n') + '\n';
}

}  // namespace

// Backslashes go in first and percent signs are doubled afterwards; neither step disturbs the
// other. For example, /opt/a$b 5% becomes "/opt/a\$b 5%%", quotes included.
QString quotedExecArgument(const QString& program) {
  QString escaped;
  for (const auto c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') escaped += '\\';
    escaped += c;
  }
  // A literal percent sign is doubled in an Exec line.
  escaped.replace('%', "%%");
  return '"' + escaped + '"';
}

// The %u stays outside the quoted program, where it is a field code that the desktop replaces with
// the link; a percent sign in the path is doubled so that it is not read as one.
QByteArray desktopEntryFor(const QString& program, std::string_view scheme) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Vesk VPN\n"
         "Exec=" +
         quotedExecArgument(program).toUtf8() +
         " %u\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "MimeType=x-scheme-handler/" +
         QByteArray(scheme.data(), static_cast<qsizetype>(scheme.size())) + ";\n";
}

void registerUrlScheme(std::string_view scheme) {
  const auto program = QCoreApplication::applicationFilePath();
#ifdef Q_OS_WIN
  links::registerUrlScheme(QString::fromUtf8(scheme.data(), scheme.size()).toStdWString(),
                           program.toStdWString());
#else
  // Where and what are settled here; the files are written on a worker of their own, so their
  // flush to disk stays out of the first frame.
  const QDir applications(
      QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
          .filePath("applications"));
  const QByteArray entry = desktopEntryFor(program, scheme);
  const QByteArray mimeType =
      "x-scheme-handler/" + QByteArray(scheme.data(), static_cast<qsizetype>(scheme.size()));
  // Everything is captured by value, because the detached thread may outlive this call. Nothing
  // waits for it or learns its result.
  std::thread([applications, entry, mimeType] {
    if (!QDir().mkpath(applications.path())) return;
    // Files of the desktop's own folders, readable as such files are.
    constexpr auto kReadable =
        foundation::kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // The entry is written before the list that names it, so the default does not point at a file
    // still to come.
    static_cast<void>(foundation::writeFileAtomically(applications.filePath(kDesktopEntryName),
                                                      entry, ".tmp", kReadable));
    QFile list(applications.filePath("mimeapps.list"));
    QByteArray existing;
    // When there is no list yet, the text stays empty and the merge yields just the section and
    // its entry.
    if (list.open(QIODevice::ReadOnly)) existing = list.readAll();
    list.close();
    static_cast<void>(foundation::writeFileAtomically(
        list.fileName(), withDefaultHandler(existing, mimeType), ".tmp", kReadable));
  }).detach();
#endif
}

}  // namespace vesk::ui
