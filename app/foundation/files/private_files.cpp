/*
 * Keeps the app's files to their owner, by creating single files with narrow permissions and by
 * narrowing a folder together with the files already in it.
 */
#include "files/private_files.h"

#include <QDir>
#include <QFile>

namespace vesk::foundation {

std::expected<void, QString> createPrivateFile(const QString& path) {
  QFile file(path);
  if (file.exists()) return {};
  // NewOnly refuses an existing file, so one that appears after the first check is not emptied.
  // The second exists() counts that lost race as success.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly) && !file.exists())
    return std::unexpected("cannot create " + path + ": " + file.errorString());
  return {};
}

std::expected<void, QString> tightenPrivateFolder([[maybe_unused]] const QString& folder) {
#ifndef _WIN32
  if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                         QFileDevice::WriteUser | QFileDevice::ExeUser))
    return std::unexpected("cannot restrict " + folder + " to its owner");
  constexpr auto kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                           QFileDevice::WriteOther | QFileDevice::ExeOther;
  // Past the folder nobody else reaches them: a file that keeps its permissions is no failure.
  for (const auto& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    // Setting permissions follows a link and would change its target, which may lie outside the
    // folder.
    if (entry.isSymLink()) continue;
    const auto permissions = entry.permissions();
    // Clears only the group and other bits: 0644 becomes 0600, and a file already at 0600 is not
    // touched.
    if (permissions & kOthers) QFile::setPermissions(entry.filePath(), permissions & ~kOthers);
  }
#endif
  return {};
}

}  // namespace vesk::foundation
