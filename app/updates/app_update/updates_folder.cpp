/*
 * Finds, prepares and empties the folder that installers are kept in, beside the program file. The
 * provider only hands out the path; creating the folder and narrowing its permissions happens in
 * the prepare step.
 */
#include "updates/app_update/updates_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "providers/providers.h"

namespace vesk::updates {

QString defaultUpdatesFolder() {
  const QFileInfo program(QCoreApplication::applicationFilePath());
  const QString resolved = program.canonicalFilePath();
  // The canonical path is empty when the file cannot be resolved; the path as given then serves.
  const QString folder = QFileInfo(resolved.isEmpty() ? program.filePath() : resolved).path();
  return QDir(folder).filePath(QStringLiteral("updates"));
}

foundation::Provider<QString> updatesFolderProvider("updatesFolderProvider", [](foundation::Ref&) {
  return defaultUpdatesFolder();
});

bool prepareUpdatesFolder(const QString& folder) {
  // A dangling link reports that it does not exist, so only the link test stops it.
  const QFileInfo info(folder);
  // A link or a file in its place is not the app's own folder.
  if (info.isSymLink() || (info.exists() && !info.isDir())) return false;
  if (!info.exists() && !QDir().mkpath(folder)) return false;
  // Runs for a folder that was already there too.
  return QFile::setPermissions(
      folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

int cleanUpdatesFolder(const QString& folder) {
  const QDir dir(folder);
  if (!dir.exists()) return 0;
  int left = 0;
  const auto entries =
      dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    // The System filter also lists broken links and special files such as pipes.
    if (entry.isSymLink() || !entry.isFile()) continue;
    if (entry.fileName() == QStringLiteral("install.log")) continue;
    if (!QFile::remove(entry.filePath())) ++left;
  }
  return left;
}

}  // namespace vesk::updates
