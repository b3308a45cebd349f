/*
 * Wraps Qt's file calls so that a failure comes back as a FileSystemError value, while the
 * existence test gives a plain bool. A shared helper builds the errors, and no state is kept
 * between calls.
 */
#include "profiles/config/config_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "files/atomic_file.h"

namespace vesk::profiles {
namespace {

// From `path` only the last component is used: "/a/configs/p1.enc" adds " [p1.enc]" to `what`.
std::unexpected<FileSystemError> failure(const std::string& what, const QString& path) {
  return std::unexpected(
      FileSystemError{what + " [" + QFileInfo(path).fileName().toStdString() + "]"});
}

}  // namespace

bool fileExists(const QString& path) { return QFileInfo(path).isFile(); }

FileResult<QByteArray> readFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return failure("cannot open: " + file.errorString().toStdString(), path);
  QByteArray bytes = file.readAll();
  // readAll has no failure result of its own, so without this test a read that broke off would
  // pass as the whole file.
  if (file.error() != QFileDevice::NoError)
    return failure("cannot read: " + file.errorString().toStdString(), path);
  return bytes;
}

FileResult<void> replaceFileContent(const QString& path, const QByteArray& bytes) {
  auto written = foundation::writeFileAtomically(path, bytes, ".tmp");
  if (!written) return failure(written.error().toStdString(), path);
  return {};
}

FileResult<void> removeFile(const QString& path) {
  QFile file(path);
  if (!file.exists()) return {};
  if (!file.remove()) return failure("cannot remove: " + file.errorString().toStdString(), path);
  return {};
}

FileResult<void> ensureDirectory(const QString& path) {
  if (QFileInfo(path).isDir()) return {};
  if (!QDir().mkpath(path)) return failure("cannot create the folder", path);
  return {};
}

}  // namespace vesk::profiles
