#pragma once

#include <expected>
#include <memory>
#include <string>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vesk::updates {

// A file-system error: the path it happened on and the system's message.
struct RulesetFileError {
  QString path;
  QString message;

  bool operator==(const RulesetFileError&) const = default;
  // "<message> (<path>)"
  std::string toText() const;
};

template <class T>
using FileResult = std::expected<T, RulesetFileError>;

// The file operations the rule-set store is made of. Every change on disk goes through one of
// these, so tests can refuse a rename or stop the program between any two of them.
class RulesetFileSystem {
 public:
  virtual ~RulesetFileSystem() = default;

  virtual FileResult<QByteArray> read(const QString& path) const;
  // Writes the whole file (replacing it) and flushes it to disk.
  virtual FileResult<void> write(const QString& path, const QByteArray& bytes);
  // Moves `from` over `to` in one step.
  virtual FileResult<void> rename(const QString& from, const QString& to);
  virtual FileResult<void> remove(const QString& path);
  // Removes a folder with everything in it.
  virtual FileResult<void> removeTree(const QString& folder);
  // Makes a folder and its parents.
  virtual FileResult<void> makeFolder(const QString& folder);
  // The names of the files directly in `folder` (not recursive).
  virtual FileResult<QStringList> listFiles(const QString& folder) const;

  virtual bool isFile(const QString& path) const;
  virtual bool isFolder(const QString& path) const;
};

// The real file system, shared by every store that is not given another.
std::shared_ptr<RulesetFileSystem> realRulesetFileSystem();

}  // namespace vesk::updates
