#include "profiles/config/config_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "files/atomic_file.h"

namespace vesk::profiles {

FileSystemException::FileSystemException(const std::string& what, const QString& path)
    : std::runtime_error(what + " [" + QFileInfo(path).fileName().toStdString() + "]") {}

bool fileExists(const QString& path) { return QFileInfo(path).isFile(); }

QByteArray readFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw FileSystemException("cannot open: " + file.errorString().toStdString(), path);
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw FileSystemException("cannot read: " + file.errorString().toStdString(), path);
  return bytes;
}

void replaceFileContent(const QString& path, const QByteArray& bytes) {
  auto written = foundation::writeFileAtomically(path, bytes, ".tmp");
  if (!written) throw FileSystemException(written.error().toStdString(), path);
}

void removeFile(const QString& path) {
  QFile file(path);
  if (!file.exists()) return;
  if (!file.remove())
    throw FileSystemException("cannot remove: " + file.errorString().toStdString(), path);
}

void ensureDirectory(const QString& path) {
  if (QFileInfo(path).isDir()) return;
  if (!QDir().mkpath(path)) throw FileSystemException("cannot create the folder", path);
}

}  // namespace vesk::profiles
