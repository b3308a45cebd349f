#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/connection.h"
#include "database/sql_value.h"

namespace vesk::foundation {

// `schemaVersion`: the version the app's tables are at.
inline constexpr int kSchemaVersion = 11;

struct ColumnDefinition {
  std::string name;
  std::string sql;  // e.g. "\"id\" TEXT NOT NULL"
};

struct TableDefinition {
  std::string name;
  std::vector<ColumnDefinition> columns;
  std::vector<std::string> constraints;
};

// "CREATE TABLE IF NOT EXISTS "<name>" (<columns>, <constraints>);"
std::string createTableStatement(const TableDefinition& table);

// The tables of the current schema, in the order they are created.
const TableDefinition& profileEntriesDefinition();
const TableDefinition& appNotificationsDefinition();

// The schema operations the migration steps are made of, each run on the open connection.
class Migrator {
 public:
  explicit Migrator(Connection& connection) : connection_(connection) {}

  void createTable(const TableDefinition& table);
  void addColumn(std::string_view table, const ColumnDefinition& column);
  bool columnExists(std::string_view table, std::string_view column);
  void dropTableIfExists(std::string_view table);
  void renameColumn(std::string_view table, std::string_view from, std::string_view to);
  // Recreates `table` under `definition` and copies its rows: columns named in `newValues` take
  // the given value, every other column its old value by name. Atomic on its own.
  void rebuildTable(const TableDefinition& definition,
                    const std::vector<std::pair<std::string, SqlValue>>& newValues);
  void execute(const std::string& sql, const std::vector<SqlValue>& params = {});

  Connection& connection() { return connection_; }

 private:
  Connection& connection_;
};

// What the database runs at open: `onCreate` on a new file (stored version 0), `onUpgrade`
// from any other stored version than the current one.
struct MigrationStrategy {
  std::function<void(Migrator&)> onCreate;
  std::function<void(Migrator&, int from, int to)> onUpgrade;
};

MigrationStrategy appDatabaseMigration();

void createAllTables(Migrator& migrator);
// Runs the one step that starts at `version`; the version it reached. Throws
// std::invalid_argument for a version that has no step.
int schemaStep(Migrator& migrator, int version);
// Brings the schema from `from` to `to` one step at a time. Each step and the write of the
// version it reached run in one transaction, so a failure leaves the file at the last complete
// step and the next open repeats the failed one.
void runSchemaSteps(Migrator& migrator, int from, int to);

// The whole open-time set-up: the strategy for the stored version, then the current version.
void migrateAtOpen(Connection& connection, const MigrationStrategy& strategy, int storedVersion);

}  // namespace vesk::foundation
