/*
 * Derives the two log file paths from the data folder and prepares that folder behind a provider.
 * The path provider reads the resolved directories, so they must be ready first. The repository
 * provider takes its paths from there, runs init() and hands the repository out only once that
 * succeeded, so a failure reaches whoever awaits it.
 */
#include "logging/log_paths.h"

#include <QDir>
#include <QFile>

#include "directories/app_directories.h"
#include "files/private_files.h"
#include "providers/providers.h"

namespace vesk::foundation {

QString LogPathResolver::appLogFile() const { return QDir(directory).filePath("app.log"); }
QString LogPathResolver::coreLogFile() const { return QDir(directory).filePath("box.log"); }

void LogRepository::init() {
  if (!QDir().mkpath(paths_.directory))
    throw LogFailure("cannot create the log folder [" + paths_.directory.toStdString() + "]");
  // Made for the core to write into, readable by the user only.
  QFile core(paths_.coreLogFile());
  // Truncate creates a missing box.log and empties an existing one. app.log is left alone here
  // because FileLogPrinter empties it at its first record.
  if (!core.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnly))
    throw LogFailure("cannot empty box.log: " + core.errorString().toStdString());
}

Provider<LogPathResolver> logPathResolverProvider("logPathResolverProvider", [](Ref& ref) {
  return LogPathResolver{ref.watch(appDirectoriesProvider).requireValue().dataDir};
});

FutureProvider<std::shared_ptr<LogRepository>> logRepositoryProvider(
    "logRepositoryProvider", [](Ref& ref) -> QCoro::Task<std::shared_ptr<LogRepository>> {
      auto repository = std::make_shared<LogRepository>(ref.watch(logPathResolverProvider));
      repository->init();
      co_return repository;
    });

}  // namespace vesk::foundation
