/*
 * Creates the database schema and upgrades older ones. migrateAtOpen picks the path by the stored
 * version: 0 creates the newest tables directly, while an older version goes through schemaStep
 * one version at a time. Each step runs in its own transaction together with its new user_version,
 * so a failure leaves the database at the last finished step. Migrator turns table definitions
 * into SQL and runs it on the connection. Some definitions describe the current tables, others the
 * shape an old step needs, and both draw the profile columns from one map.
 */
#include "database/schema_migration.h"

#include <map>
#include <stdexcept>

#include "database/expression.h"

namespace vesk::foundation {
namespace {

constexpr std::string_view kProfileEntries = "profile_entries";

// Every column profile_entries has had, in any version.
const ColumnDefinition& profileColumn(std::string_view name) {
  // Each text is a complete column definition, used both in CREATE TABLE and in ADD COLUMN. SQLite
  // refuses to add a NOT NULL column without a default, so the columns that later steps add are
  // declared NULL. Editing an entry also changes what the old steps create.
  static const std::map<std::string, std::string, std::less<>> definitions{
      {"id", R"("id" TEXT NOT NULL)"},
      {"type", R"("type" TEXT NOT NULL)"},
      {"active", R"("active" INTEGER NOT NULL CHECK ("active" IN (0, 1)))"},
      {"name", R"("name" TEXT NOT NULL)"},
      {"url", R"("url" TEXT NULL)"},
      {"last_update", R"("last_update" TEXT NOT NULL)"},
      {"update_interval", R"("update_interval" INTEGER NULL)"},
      {"upload", R"("upload" INTEGER NULL)"},
      {"download", R"("download" INTEGER NULL)"},
      {"total", R"("total" INTEGER NULL)"},
      {"expire", R"("expire" TEXT NULL)"},
      {"refill_date", R"("refill_date" TEXT NULL)"},
      {"web_page_url", R"("web_page_url" TEXT NULL)"},
      {"support_url", R"("support_url" TEXT NULL)"},
      {"test_url", R"("test_url" TEXT NULL)"},
      {"populated_headers", R"("populated_headers" TEXT NULL)"},
      {"profile_override", R"("profile_override" TEXT NULL)"},
      {"user_override", R"("user_override" TEXT NULL)"},
      {"source_token", R"("source_token" TEXT NULL)"},
      {"fallback_url", R"("fallback_url" TEXT NULL)"},
      {"fallback_source_token", R"("fallback_source_token" TEXT NULL)"},
  };
  // Built once from the texts above and kept for the life of the program, so the returned
  // reference stays valid.
  static std::map<std::string, ColumnDefinition, std::less<>> columns = [] {
    std::map<std::string, ColumnDefinition, std::less<>> made;
    for (const auto& [name, sql] : definitions) made.emplace(name, ColumnDefinition{name, sql});
    return made;
  }();
  // at() throws std::out_of_range for an unknown name, so a misspelt column stops the migration
  // instead of producing empty SQL.
  return columns.at(std::string(name));
}

// The order of the names becomes the order of the columns in the created table.
std::vector<ColumnDefinition> profileColumns(std::initializer_list<std::string_view> names) {
  std::vector<ColumnDefinition> columns;
  for (auto name : names) columns.push_back(profileColumn(name));
  return columns;
}

// Shared by the current definition and by the step from version 9, so an edit here changes both. A
// later change to the table needs its own step, and a separate list for the old one.
std::vector<ColumnDefinition> notificationColumns() {
  return {{"id", R"("id" TEXT NOT NULL)"},
          {"kind", R"("kind" TEXT NOT NULL)"},
          {"threshold_value", R"("threshold_value" INTEGER NULL)"},
          {"created_at", R"("created_at" TEXT NOT NULL)"},
          {"seen", R"("seen" INTEGER NOT NULL DEFAULT 0 CHECK ("seen" IN (0, 1)))"},
          {"dismissed", R"("dismissed" INTEGER NOT NULL DEFAULT 0 CHECK ("dismissed" IN (0, 1)))"}};
}

// profile_entries as version 2 defined it: the target of the rebuild from version 1.
const TableDefinition& profileEntriesVersion2() {
  // The rebuild reads each column listed here from the version 1 table, except `type`, which it is
  // given. Adding a name that version 1 did not have would make the copy fail. Later columns come
  // from later steps.
  static const TableDefinition table{
      "profile_entries",
      profileColumns({"id", "type", "active", "name", "url", "last_update", "update_interval",
                      "upload", "download", "total", "expire", "web_page_url", "support_url"}),
      {"PRIMARY KEY(id)"}};
  return table;
}

// Needed only by old upgrades: the step from version 2 creates this table and the step from
// version 4 drops it.
const TableDefinition& geoAssetEntries() {
  static const TableDefinition table{
      "geo_asset_entries",
      {{"id", R"("id" TEXT NOT NULL)"},
       {"type", R"("type" TEXT NOT NULL)"},
       {"active", R"("active" INTEGER NOT NULL CHECK ("active" IN (0, 1)))"},
       {"name", R"("name" TEXT NOT NULL)"},
       {"provider_name", R"("provider_name" TEXT NOT NULL)"},
       {"version", R"("version" TEXT NULL)"},
       {"last_check", R"("last_check" TEXT NULL)"}},
      {"PRIMARY KEY(id)", "UNIQUE(name, provider_name)"}};
  return table;
}

// Created by the step from version 4 and dropped by the step from version 7, so the current schema
// does not have it.
const TableDefinition& appProxyEntries() {
  static const TableDefinition table{"app_proxy_entries",
                                     {{"mode", R"("mode" TEXT NOT NULL)"},
                                      {"pkg_name", R"("pkg_name" TEXT NOT NULL)"},
                                      {"flags", R"("flags" INTEGER NOT NULL DEFAULT 0)"}},
                                     {"PRIMARY KEY(mode, pkg_name)"}};
  return table;
}

// app_notifications as the step from version 9 writes it.
const TableDefinition& appNotificationsVersion10() {
  static const TableDefinition table{
      "app_notifications", notificationColumns(), {"PRIMARY KEY(id)"}};
  return table;
}

// SQLite reports an error when a column is added twice, so the check lets a step run on a table
// that already has it.
void addProfileColumnIfMissing(Migrator& migrator, std::string_view column) {
  if (!migrator.columnExists(kProfileEntries, column))
    migrator.addColumn(kProfileEntries, profileColumn(column));
}

}  // namespace

// With IF NOT EXISTS, a table already there is kept as it is, even when its columns differ.
// Columns come before constraints, as SQL demands: app_proxy_entries ends in "flags" INTEGER NOT
// NULL DEFAULT 0, PRIMARY KEY(mode, pkg_name));
std::string createTableStatement(const TableDefinition& table) {
  std::string sql = "CREATE TABLE IF NOT EXISTS " + quoteIdentifier(table.name) + " (";
  for (std::size_t i = 0; i < table.columns.size(); ++i)
    sql += (i ? ", " : "") + table.columns[i].sql;
  for (const auto& constraint : table.constraints) sql += ", " + constraint;
  return sql + ");";
}

// Has the same 20 columns an upgraded database ends up with, but not in the same order: ADD COLUMN
// appends, so refill_date comes last there and twelfth here. Read rows by column name, never by
// position.
const TableDefinition& profileEntriesDefinition() {
  static const TableDefinition table{"profile_entries",
                                     profileColumns({"id",
                                                     "type",
                                                     "active",
                                                     "name",
                                                     "url",
                                                     "last_update",
                                                     "update_interval",
                                                     "upload",
                                                     "download",
                                                     "total",
                                                     "expire",
                                                     "refill_date",
                                                     "web_page_url",
                                                     "support_url",
                                                     "populated_headers",
                                                     "profile_override",
                                                     "user_override",
                                                     "source_token",
                                                     "fallback_url",
                                                     "fallback_source_token"}),
                                     {R"(PRIMARY KEY ("id"))"}};
  return table;
}

const TableDefinition& appNotificationsDefinition() {
  static const TableDefinition table{
      "app_notifications", notificationColumns(), {R"(PRIMARY KEY ("id"))"}};
  return table;
}

// ---- Migrator -------------------------------------------------------------------------------

void Migrator::execute(const std::string& sql, const std::vector<SqlValue>& params) {
  connection_.execute(sql, params);
}

void Migrator::createTable(const TableDefinition& table) { execute(createTableStatement(table)); }

void Migrator::addColumn(std::string_view table, const ColumnDefinition& column) {
  execute("ALTER TABLE " + quoteIdentifier(table) + " ADD COLUMN " + column.sql + ";");
}

bool Migrator::columnExists(std::string_view table, std::string_view column) {
  // A pragma takes no parameters; the table name is one of ours, never outside input.
  const auto rows = connection_.query("PRAGMA table_info(" + std::string(table) + ");");
  for (const auto& row : rows)
    if (row.readOptionalText("name") == column) return true;
  return false;
}

void Migrator::dropTableIfExists(std::string_view table) {
  execute("DROP TABLE IF EXISTS " + quoteIdentifier(table) + ";");
}

void Migrator::renameColumn(std::string_view table, std::string_view from, std::string_view to) {
  execute("ALTER TABLE " + quoteIdentifier(table) + " RENAME COLUMN " + quoteIdentifier(from) +
          " TO " + quoteIdentifier(to) + ";");
}

// Gives a table a new definition by copying its rows into a temporary table, dropping the old one
// and renaming the copy. `newValues` supplies one constant for all rows of a column; the other
// columns in the definition must exist in the old table. Foreign keys should be off, because
// dropping a table that others refer to can otherwise fail or delete their rows; runSchemaSteps
// sees to that.
void Migrator::rebuildTable(const TableDefinition& definition,
                            const std::vector<std::pair<std::string, SqlValue>>& newValues) {
  const std::string table = quoteIdentifier(definition.name);
  TableDefinition copy = definition;
  copy.name = "tmp_for_copy_" + definition.name;
  const std::string temporary = quoteIdentifier(copy.name);

  // A savepoint works both inside an open transaction, as in runSchemaSteps, and on its own, where
  // BEGIN would fail in the first case.
  execute(R"(SAVEPOINT "rebuild_table")");
  try {
    // Indexes and triggers go with the old table; they are made again on the new one.
    const auto dependents = connection_.query(
        R"(SELECT "sql" FROM sqlite_master WHERE "tbl_name" = ? AND "type" IN (?, ?) AND "sql" IS NOT NULL)",
        {definition.name, std::string("index"), std::string("trigger")});
    createTable(copy);
    std::string columns;
    std::string sources;
    std::vector<SqlValue> params;
    // Builds two lists that must match position by position. For version 1, the target columns
    // "id", "type", "active" pair with the sources "id", ?, "active", and "remote" is the single
    // parameter.
    for (std::size_t i = 0; i < definition.columns.size(); ++i) {
      const auto& name = definition.columns[i].name;
      columns += (i ? ", " : "") + quoteIdentifier(name);
      sources += i ? ", " : "";
      auto given = std::ranges::find(newValues, name, &std::pair<std::string, SqlValue>::first);
      if (given != newValues.end()) {
        sources += "?";
        params.push_back(given->second);
      } else {
        sources += quoteIdentifier(name);
      }
    }
    execute("INSERT INTO " + temporary + " (" + columns + ") SELECT " + sources + " FROM " + table +
                ";",
            params);
    // The old table has to go first, because the rename needs its name to be free.
    execute("DROP TABLE " + table + ";");
    execute("ALTER TABLE " + temporary + " RENAME TO " + table + ";");
    // Replayed after the rename, since their texts name the table by its final name. Automatic
    // indexes have no SQL text and were left out by the query; the constraints of the new table
    // make them again.
    for (const auto& dependent : dependents) execute(dependent.readText("sql"));
    execute(R"(RELEASE "rebuild_table")");
  } catch (...) {
    try {
      // ROLLBACK TO undoes the changes but keeps the savepoint open, so RELEASE must follow to
      // remove it.
      execute(R"(ROLLBACK TO "rebuild_table")");
      execute(R"(RELEASE "rebuild_table")");
    } catch (...) {
      // The outer transaction, if any, is rolled back by its owner.
    }
    // Rethrows the failure that caused the rollback, not one raised while rolling back.
    throw;
  }
}

// ---- steps ----------------------------------------------------------------------------------

void createAllTables(Migrator& migrator) {
  migrator.createTable(profileEntriesDefinition());
  migrator.createTable(appNotificationsDefinition());
}

// Performs the change that leaves `version` and returns the version reached, without recording it;
// runSchemaSteps does that in the same transaction. A step must keep to the table shapes of its
// time, because it runs on databases that old.
int schemaStep(Migrator& migrator, int version) {
  switch (version) {
    case 1:
      // All rows carried over from version 1 get the type "remote".
      migrator.rebuildTable(profileEntriesVersion2(), {{"type", SqlValue(std::string("remote"))}});
      return 2;
    case 2:
      migrator.createTable(geoAssetEntries());
      return 3;
    case 3:
      addProfileColumnIfMissing(migrator, "test_url");
      return 4;
    case 4:
      migrator.dropTableIfExists("geo_asset_entries");
      // Relies on the step from version 3 having made sure that test_url exists. The values stay
      // in place under the new name.
      migrator.renameColumn(kProfileEntries, "test_url", "profile_override");
      addProfileColumnIfMissing(migrator, "user_override");
      addProfileColumnIfMissing(migrator, "populated_headers");
      migrator.createTable(appProxyEntries());
      return 5;
    case 5:
      addProfileColumnIfMissing(migrator, "source_token");
      return 6;
    case 6:
      addProfileColumnIfMissing(migrator, "fallback_url");
      addProfileColumnIfMissing(migrator, "fallback_source_token");
      return 7;
    case 7:
      migrator.dropTableIfExists("app_proxy_entries");
      return 8;
    case 8:
      addProfileColumnIfMissing(migrator, "refill_date");
      return 9;
    case 9:
      migrator.createTable(appNotificationsVersion10());
      return 10;
    case 10:
      // Changes rows only, not the table. Having a version of its own makes the deletion run once
      // per database.
      migrator.execute("DELETE FROM app_notifications WHERE kind IN (?, ?, ?)",
                       {std::string("quota80"), std::string("quota90"), std::string("quota100")});
      return 11;
    // Reached for a version that has no step, such as 0 or 11, and ends the upgrade instead of
    // looping on the same version.
    default:
      throw std::invalid_argument("Unknown migration from " + std::to_string(version));
  }
}

// The loop advances by the version each step returns. From 9 to 11 it runs two transactions, 9 to
// 10 and 10 to 11; if the second fails, the database stays at 10 and the next upgrade can go on
// from there.
void runSchemaSteps(Migrator& migrator, int from, int to) {
  Connection& connection = migrator.connection();
  for (int version = from; version < to;) {
    // The rebuild of the first step must not trip foreign keys; the switch is a no-op inside a
    // transaction, so it is made before the step begins.
    bool foreignKeysWereOn = false;
    if (version == 1) {
      foreignKeysWereOn = connection.query("PRAGMA foreign_keys;").at(0).readInt("foreign_keys");
      if (foreignKeysWereOn) migrator.execute("PRAGMA foreign_keys = OFF;");
    }
    const auto restoreForeignKeys = [&] {
      if (foreignKeysWereOn) migrator.execute("PRAGMA foreign_keys = ON;");
    };
    migrator.execute("BEGIN");
    try {
      const int reached = schemaStep(migrator, version);
      // user_version is stored in the database file and is part of the transaction, so the schema
      // and its version number change together or not at all.
      migrator.execute("pragma user_version = " + std::to_string(reached));
      migrator.execute("COMMIT");
      version = reached;
    } catch (...) {
      try {
        // SQLite ends the transaction itself on some errors, and a ROLLBACK without one would fail
        // and skip restoring the foreign keys.
        if (connection.inTransaction()) migrator.execute("ROLLBACK");
        restoreForeignKeys();
      } catch (...) {
        // The step's own failure is the one to report.
      }
      throw;
    }
    restoreForeignKeys();
  }
}

MigrationStrategy appDatabaseMigration() {
  return MigrationStrategy{
      .onCreate = [](Migrator& migrator) { createAllTables(migrator); },
      .onUpgrade = [](Migrator& migrator, int from, int to) { runSchemaSteps(migrator, from, to); },
  };
}

// Does nothing when the version already matches. SQLite reports user_version 0 for a new file,
// which is why 0 means that no tables have been made yet.
void migrateAtOpen(Connection& connection, const MigrationStrategy& strategy, int storedVersion) {
  Migrator migrator(connection);
  if (storedVersion == kSchemaVersion) return;
  if (storedVersion == 0) {
    if (strategy.onCreate) strategy.onCreate(migrator);
  } else if (strategy.onUpgrade) {
    strategy.onUpgrade(migrator, storedVersion, kSchemaVersion);
  }
  // For a new database this is the only place the version is set. It comes after the tables, so a
  // creation that was cut short still reads as 0 and can be repeated, with IF NOT EXISTS passing
  // over tables already made.
  migrator.execute("PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";");
}

}  // namespace vesk::foundation
