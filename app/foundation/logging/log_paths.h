#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <QString>

#include "providers/providers_fwd.h"

namespace vesk::foundation {

// The log folder (dataDir) and its two files: the app's own and the core's.
struct LogPathResolver {
  QString directory;
  QString appLogFile() const;
  QString coreLogFile() const;
};

// Prepares the log folder at each launch and empties the core's log file.
class LogRepository {
 public:
  explicit LogRepository(LogPathResolver paths) : paths_(std::move(paths)) {}
  // Throws LogFailure when the folder or the core's log file cannot be prepared.
  void init();
  const LogPathResolver& paths() const { return paths_; }

 private:
  LogPathResolver paths_;
};

// The one variant of a logging failure: unexpected, with the error's text.
struct LogFailure : std::runtime_error {
  explicit LogFailure(const std::string& error)
      : std::runtime_error("LogFailure.unexpected(error: " + error + ", stackTrace: )") {}
};

// Needs the directories to be resolved already.
extern Provider<LogPathResolver> logPathResolverProvider;
extern FutureProvider<std::shared_ptr<LogRepository>> logRepositoryProvider;

}  // namespace vesk::foundation
