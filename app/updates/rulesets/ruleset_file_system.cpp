/*
 * Does the disk work for rule-set files and returns each failure as a value with the path and the
 * system's text. The std::filesystem calls use their error_code forms, so a failed operation is
 * reported instead of thrown. Writing fills the named file in place; replacing a file in one step
 * takes a write to another name and then a rename.
 */
#include "updates/rulesets/ruleset_file_system.h"

#include <filesystem>
#include <system_error>

#include <QFile>
#include <QFileInfo>

#include "files/folder_listing.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vesk::updates {

namespace {

// Goes through UTF-16, so names outside ASCII do not depend on the local code page.
std::filesystem::path nativePath(const QString& path) {
  return std::filesystem::path(path.toStdU16String());
}

RulesetFileError fromErrorCode(const QString& path, const std::error_code& error) {
  return RulesetFileError{path, QString::fromLocal8Bit(error.message())};
}

}  // namespace

std::string RulesetFileError::toText() const {
  return message.toStdString() + " (" + path.toStdString() + ")";
}

FileResult<QByteArray> RulesetFileSystem::read(const QString& path) const {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return std::unexpected(RulesetFileError{path, file.errorString()});
  QByteArray bytes = file.readAll();
  // readAll returns what it got even when reading fails, so without this test a part would pass
  // for the whole file.
  if (file.error() != QFileDevice::NoError)
    return std::unexpected(RulesetFileError{path, file.errorString()});
  return bytes;
}

FileResult<void> RulesetFileSystem::write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // Unbuffered, so a short write shows here instead of in a later flush.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
    return std::unexpected(RulesetFileError{path, file.errorString()});
  // Opening has already emptied the file, so a failure from here on leaves it empty or partly
  // written. Empty input skips the loop and leaves an empty file.
  qint64 done = 0;
  while (done < bytes.size()) {
    const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
    // Zero counts as a failure too; otherwise a device that takes nothing would keep the loop
    // spinning.
    if (n <= 0) return std::unexpected(RulesetFileError{path, file.errorString()});
    done += n;
  }
#ifndef _WIN32
  // Needs the open handle, so it comes before close. It puts the bytes on disk before a later
  // rename can make them the current file.
  if (::fsync(file.handle()) != 0)
    return std::unexpected(RulesetFileError{path, "cannot flush to disk"});
#else
  if (!file.flush()) return std::unexpected(RulesetFileError{path, file.errorString()});
#endif
  file.close();
  // Asked after the close, so an error in closing also fails the write.
  if (file.error() != QFileDevice::NoError)
    return std::unexpected(RulesetFileError{path, file.errorString()});
  return {};
}

FileResult<void> RulesetFileSystem::rename(const QString& from, const QString& to) {
  std::error_code error;
  // Replaces an existing file at the target. A failure is reported under the target's path.
  std::filesystem::rename(nativePath(from), nativePath(to), error);
  if (error) return std::unexpected(fromErrorCode(to, error));
  return {};
}

FileResult<void> RulesetFileSystem::remove(const QString& path) {
  std::error_code error;
  // A path that does not exist is no error here, so removing twice succeeds.
  std::filesystem::remove(nativePath(path), error);
  if (error) return std::unexpected(fromErrorCode(path, error));
  return {};
}

FileResult<void> RulesetFileSystem::removeTree(const QString& folder) {
  std::error_code error;
  // Links inside the tree are removed themselves, not what they point to.
  std::filesystem::remove_all(nativePath(folder), error);
  if (error) return std::unexpected(fromErrorCode(folder, error));
  return {};
}

FileResult<void> RulesetFileSystem::makeFolder(const QString& folder) {
  std::error_code error;
  // A folder that already exists is a success.
  std::filesystem::create_directories(nativePath(folder), error);
  if (error) return std::unexpected(fromErrorCode(folder, error));
  if (!isFolder(folder)) return std::unexpected(RulesetFileError{folder, "not a folder"});
  return {};
}

FileResult<QStringList> RulesetFileSystem::listFiles(const QString& folder) const {
  // A name that is not text (bytes that are not UTF-8) is no rule-set of ours: it is left out
  // rather than failing the whole listing.
  auto listing = foundation::listFolderFiles(folder);
  if (!listing) return std::unexpected(fromErrorCode(folder, listing.error()));
  QStringList names(listing->files.begin(), listing->files.end());
  // Directory order is arbitrary; sorting makes the result repeatable.
  names.sort();
  return names;
}

bool RulesetFileSystem::isFile(const QString& path) const { return QFileInfo(path).isFile(); }

// Follows links, so a link to a folder counts as one.
bool RulesetFileSystem::isFolder(const QString& path) const { return QFileInfo(path).isDir(); }

std::shared_ptr<RulesetFileSystem> realRulesetFileSystem() {
  // Created at the first call and shared by all later ones.
  static const auto real = std::make_shared<RulesetFileSystem>();
  return real;
}

}  // namespace vesk::updates
