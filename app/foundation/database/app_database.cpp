/*
 * Assembles the app's database: `makeCore` turns the options into the setup of a core, which the
 * `DatabaseExecutor` base receives, and `dbProvider` creates the instance that uses the platform's
 * directories.
 */
#include "database/app_database.h"

#include <QDir>

#include "directories/app_directories.h"
#include "providers/providers.h"

namespace vesk::foundation {
namespace {

std::shared_ptr<detail::DatabaseCore> makeCore(AppDatabase::Options options) {
  auto migration = std::move(options.migration);
  return std::make_shared<detail::DatabaseCore>(detail::DatabaseCore::Setup{
      .location = std::move(options.location),
      .fileName = std::string(AppDatabase::kFileName),
      .migrate = [migration](
                     Connection& connection,
                     int storedVersion) { migrateAtOpen(connection, migration, storedVersion); },
      .observer = std::move(options.observer),
  });
}

}  // namespace

AppDatabase::AppDatabase() : AppDatabase(Options{.location = platformLocation()}) {}

AppDatabase::AppDatabase(Options options) : DatabaseExecutor(makeCore(std::move(options)), 0) {}

// The core shuts down while the table members and the base still exist, as they are destroyed
// after this body.
AppDatabase::~AppDatabase() { core_->shutdown(); }

DatabaseLocation AppDatabase::platformLocation() {
  // The directories are looked up when these functions are called, not when the location is made.
  return DatabaseLocation{
      .temporaryDirectory = [] { return QDir::tempPath(); },
      .supportDirectory =
          [] {
            const QString directory = platformSupportDirectory();
            // An empty path is passed on without creating anything; otherwise missing parent
            // directories are made too.
            if (!directory.isEmpty()) QDir().mkpath(directory);
            return directory;
          },
  };
}

Provider<std::shared_ptr<AppDatabase>> dbProvider("dbProvider", [](Ref&) {
  return std::make_shared<AppDatabase>();
});

}  // namespace vesk::foundation
