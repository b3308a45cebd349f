#pragma once

#include <memory>

#include <QString>

#include "database/app_notifications_table.h"
#include "database/connection.h"
#include "database/database_core.h"
#include "database/database_executor.h"
#include "database/profile_entries_table.h"
#include "database/schema_migration.h"
#include "providers/providers_fwd.h"

namespace vesk::foundation {

// The app's SQLite database, db.sqlite in the support directory, with the tables profile_entries
// and app_notifications. Nothing is opened until the first statement; then one worker thread
// owns the connection for the rest of the process, creating or migrating the schema first.
class AppDatabase : public DatabaseExecutor {
 public:
  struct Options {
    DatabaseLocation location;
    MigrationStrategy migration = appDatabaseMigration();
    // Sees every statement before it runs (used to trace and to inject faults in tests).
    StatementObserver observer;
  };

  static constexpr std::string_view kFileName = "db.sqlite";
  static constexpr int schemaVersion = kSchemaVersion;

  // The platform's temporary and support directories.
  AppDatabase();
  explicit AppDatabase(Options options);
  ~AppDatabase() override;

  static DatabaseLocation platformLocation();

  const ProfileEntriesTable profileEntries;
  const AppNotificationsTable appNotifications;
};

// The one AppDatabase of the app; the first read creates it and nothing closes it.
extern Provider<std::shared_ptr<AppDatabase>> dbProvider;

}  // namespace vesk::foundation
