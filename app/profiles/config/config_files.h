#pragma once

#include <expected>
#include <stdexcept>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QString>

namespace vesk::profiles {

// A file of the configuration folder could not be read, written or removed. The message names
// the file, never its folder.
struct FileSystemError {
  std::string message;
  static constexpr std::string_view kTypeName = "FileSystemError";
  bool operator==(const FileSystemError&) const = default;
};

// A FileSystemError where a step's error is thrown (the repository's operations map thrown
// errors to ProfileFailure.unexpected).
class FileSystemException : public std::runtime_error {
 public:
  explicit FileSystemException(const FileSystemError& error) : std::runtime_error(error.message) {}
};

template <class T>
using FileResult = std::expected<T, FileSystemError>;

// The value of `result`; throws FileSystemException with its failure.
template <class T>
T valueOrThrow(FileResult<T> result) {
  if (!result) throw FileSystemException(result.error());
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// A regular file (not a folder) is at `path`.
bool fileExists(const QString& path);
FileResult<QByteArray> readFileBytes(const QString& path);
// Replaces the file's content through a temporary file beside it ("<path>.tmp"), flushed to disk
// and renamed over it: a crash leaves the old content or the new, never a torn file.
FileResult<void> replaceFileContent(const QString& path, const QByteArray& bytes);
// Removes the file; a missing file is no error.
FileResult<void> removeFile(const QString& path);
// Creates the folder with its missing parents.
FileResult<void> ensureDirectory(const QString& path);

}  // namespace vesk::profiles
