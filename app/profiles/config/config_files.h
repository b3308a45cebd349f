#pragma once

#include <stdexcept>
#include <string>

#include <QByteArray>
#include <QString>

namespace vesk::profiles {

// A file of the configuration folder could not be read, written or removed.
class FileSystemException : public std::runtime_error {
 public:
  FileSystemException(const std::string& what, const QString& path);
};

// A regular file (not a folder) is at `path`.
bool fileExists(const QString& path);
QByteArray readFileBytes(const QString& path);
// Replaces the file's content through a temporary file beside it ("<path>.tmp"), flushed to disk
// and renamed over it: a crash leaves the old content or the new, never a torn file.
void replaceFileContent(const QString& path, const QByteArray& bytes);
// Removes the file; a missing file is no error.
void removeFile(const QString& path);
// Creates the folder with its missing parents.
void ensureDirectory(const QString& path);

}  // namespace vesk::profiles
