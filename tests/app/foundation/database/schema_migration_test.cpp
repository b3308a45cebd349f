/*
 * Tests how AppDatabase brings files of versions 1 to 10 up to version 11. Each test builds a file
 * through a raw connection, stamps its user_version, opens it as an AppDatabase and awaits a
 * query, which completes or fails with the migration. It then compares the rows, the logged
 * statements and the schema seen through a second raw connection with values derived from the same
 * column and row tables that built the file. Later tests cover partly migrated files, unusual
 * version numbers and steps that fail midway.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/app_database.h"
#include "database_test_support.h"
#include "event_loop.h"

namespace vesk::foundation {
namespace {

using dbtest::DatabaseDirectory;
using dbtest::StatementLog;
using vesk::testing::await;

// ---- the schemas of older versions, as the files of those versions hold them -----------------

const std::map<std::string, std::string> kProfileColumnSql{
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

// Starts from the twelve columns of version 1 and applies the later changes in order, so the
// result also gives the column order of a file created at that version. Version 4 has 14 columns,
// version 5 has 16 and version 10 has 20. test_url exists at version 4 alone, because the next
// step renames it to profile_override.
std::vector<std::string> profileColumnsAt(int version) {
  std::vector<std::string> columns{"id",          "active",          "name",         "url",
                                   "last_update", "update_interval", "upload",       "download",
                                   "total",       "expire",          "web_page_url", "support_url"};
  if (version == 1) return columns;
  // Goes directly after id, where a table created at version 2 or later has it.
  columns.insert(columns.begin() + 1, "type");
  if (version == 4) columns.push_back("test_url");
  if (version >= 5) {
    for (auto c : {"populated_headers", "profile_override", "user_override"}) columns.push_back(c);
  }
  if (version >= 6) columns.push_back("source_token");
  if (version >= 7) {
    columns.push_back("fallback_url");
    columns.push_back("fallback_source_token");
  }
  if (version >= 9) columns.push_back("refill_date");
  return columns;
}

// Two profiles: one with every column filled, one with the optional ones empty.
const std::vector<std::map<std::string, SqlValue>> kProfileRows{
    {{"id", "p1"},
     {"type", "local"},
     {"active", std::int64_t{1}},
     {"name", "First"},
     {"url", "https://one.example/sub"},
     {"last_update", "2024-01-02T03:04:05.000Z"},
     {"update_interval", std::int64_t{3600}},
     {"upload", std::int64_t{10}},
     {"download", std::int64_t{20}},
     {"total", std::int64_t{1000}},
     {"expire", "2025-01-01T00:00:00.000Z"},
     {"refill_date", "2024-06-01T00:00:00.000Z"},
     {"web_page_url", "https://one.example"},
     {"support_url", "https://one.example/help"},
     {"test_url", "override-1"},
     {"populated_headers", R"({"a":"1"})"},
     {"profile_override", "override-1"},
     {"user_override", R"({"v":1})"},
     {"source_token", "token-1"},
     {"fallback_url", "https://two.example/sub"},
     {"fallback_source_token", "token-2"}},
    {{"id", "p2"},
     {"type", "remote"},
     {"active", std::int64_t{0}},
     {"name", "Second"},
     {"last_update", "2024-02-03 04:05:06"}},
};

void execute(SQLite::Database& db, const std::string& sql,
             const std::vector<SqlValue>& values = {}) {
  SQLite::Statement statement(db, sql);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // SQLite numbers its parameters from 1, while the vector counts from 0.
    const int index = static_cast<int>(i + 1);
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          // The branch is chosen at compile time for each type the variant can hold. Binding an
          // index without a value stores NULL, and what is neither null nor an integer is bound as
          // it is.
          if constexpr (std::is_same_v<V, std::nullptr_t>)
            statement.bind(index);
          else if constexpr (std::is_same_v<V, std::int64_t>)
            statement.bind(index, static_cast<int64_t>(v));
          else
            statement.bind(index, v);
        },
        values[i]);
  }
  statement.exec();
}

void createProfileTable(SQLite::Database& db, int version) {
  std::string sql = R"(CREATE TABLE "profile_entries" ()";
  // Each column ends with a comma because the PRIMARY KEY clause closes the list. A name missing
  // from the map throws here instead of producing a broken table.
  for (const auto& column : profileColumnsAt(version)) sql += kProfileColumnSql.at(column) + ", ";
  execute(db, sql + "PRIMARY KEY(id));");
}

void insertProfiles(SQLite::Database& db, int version) {
  for (const auto& row : kProfileRows) {
    std::string columns, marks;
    std::vector<SqlValue> values;
    // Walks the columns of the version, not those of the row, so values for columns the version
    // lacks are left out. Names, marks and values grow together: version 1 gives twelve of each.
    for (const auto& column : profileColumnsAt(version)) {
      auto found = row.find(column);
      columns += (columns.empty() ? "" : ", ") + column;
      marks += marks.empty() ? "?" : ", ?";
      // A column the row does not list becomes NULL. This works for p2 because it leaves out only
      // nullable columns; a new NOT NULL column needs a value in both rows.
      values.push_back(found == row.end() ? SqlValue(nullptr) : found->second);
    }
    execute(db, "INSERT INTO profile_entries (" + columns + ") VALUES (" + marks + ")", values);
  }
}

// A file as the app of `version` left it, with rows in every table of that version.
void makeDatabaseAt(const DatabaseDirectory& dir, int version) {
  auto db = dir.raw();
  createProfileTable(db, version);
  insertProfiles(db, version);
  // Versions 3 and 4 alone have this table. No file may have it after migration, so its row also
  // shows that a filled table can be dropped.
  if (version == 3 || version == 4) {
    execute(db, R"(CREATE TABLE "geo_asset_entries" ("id" TEXT NOT NULL, "type" TEXT NOT NULL, )"
                R"("active" INTEGER NOT NULL CHECK ("active" IN (0, 1)), "name" TEXT NOT NULL, )"
                R"("provider_name" TEXT NOT NULL, "version" TEXT NULL, "last_check" TEXT NULL, )"
                R"(PRIMARY KEY(id), UNIQUE(name, provider_name));)");
    execute(db,
            "INSERT INTO geo_asset_entries VALUES ('g', 'geoip', 1, 'geoip.db', 'p', '1', NULL)");
  }
  // Likewise limited to versions 5 to 7 and expected to be gone at version 11.
  if (version >= 5 && version <= 7) {
    execute(db,
            R"(CREATE TABLE "app_proxy_entries" ("mode" TEXT NOT NULL, "pkg_name" TEXT NOT NULL, )"
            R"("flags" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(mode, pkg_name));)");
    execute(db, "INSERT INTO app_proxy_entries VALUES ('include', 'org.example', 1)");
  }
  if (version >= 10) {
    execute(db, R"(CREATE TABLE "app_notifications" ("id" TEXT NOT NULL, "kind" TEXT NOT NULL, )"
                R"("threshold_value" INTEGER NULL, "created_at" TEXT NOT NULL, )"
                R"("seen" INTEGER NOT NULL DEFAULT 0 CHECK ("seen" IN (0, 1)), )"
                R"("dismissed" INTEGER NOT NULL DEFAULT 0 CHECK ("dismissed" IN (0, 1)), )"
                R"(PRIMARY KEY(id));)");
    // The step from 10 to 11 must delete n1 and n3 and keep n2, so the kinds here decide the
    // counts that the tests expect.
    for (auto [id, kind] :
         {std::pair{"n1", "quota80"}, {"n2", "expiryReminder"}, {"n3", "quota100"}})
      execute(db,
              "INSERT INTO app_notifications (id, kind, threshold_value, created_at) VALUES (?, ?, "
              "7, ?)",
              {std::string(id), std::string(kind), std::string("2024-05-06T07:08:09.000Z")});
  }
  // The app picks its migration steps by this number. Without the write the file would stay at 0
  // and count as new.
  execute(db, "PRAGMA user_version = " + std::to_string(version));
}

// The rows the migrated file must hold: each value the old file had, and null for columns that
// came later. Version 1 had no type (every row becomes remote); test_url became profile_override.
std::vector<ProfileEntry> expectedRowsFrom(int version) {
  const auto columns = profileColumnsAt(version);
  std::vector<ProfileEntry> rows;
  for (const auto& stored : kProfileRows) {
    std::vector<std::string> names;
    std::vector<SqlValue> values;
    for (const auto& [column, value] : stored) {
      // Drops values the old file never held. For version 1 this includes the type "local" of p1,
      // which is replaced by "remote" below.
      if (std::ranges::find(columns, column) == columns.end()) continue;
      // Version 4 is the one case that takes this rename. The test_url value of p1, "override-1",
      // is then expected under profile_override.
      names.push_back(column == "test_url" ? "profile_override" : column);
      values.push_back(value);
    }
    if (version == 1) {
      names.push_back("type");
      values.push_back(std::string("remote"));
    }
    // Fills each remaining column with null, so that the row names the full set whatever version
    // it began from. test_url is added here too, because the rename keeps it out of the names.
    for (const auto& [column, sql] : kProfileColumnSql) {
      if (std::ranges::find(names, column) == names.end()) {
        names.push_back(column);
        values.push_back(nullptr);
      }
    }
    // Builds the same ProfileEntry type that select returns, so both sides compare with ==. The
    // rows stay in the order p1, p2, which is why the tests select ordered by id.
    rows.push_back(ProfileEntriesTable::mapRow(
        SqlRow(std::make_shared<std::vector<std::string>>(names), values)));
  }
  return rows;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::ranges::sort(names);
  return names;
}

// Matches two spellings: the lowercase write that ends each step and the uppercase write that ends
// the whole migration. The equals sign in the uppercase prefix keeps a plain read of the version
// out of the list.
std::vector<std::string> userVersionWrites(const std::vector<std::string>& statements) {
  std::vector<std::string> writes;
  for (const auto& sql : statements)
    if (sql.starts_with("pragma user_version") || sql.starts_with("PRAGMA user_version ="))
      writes.push_back(sql);
  return writes;
}

// Returns a text even when nothing was thrown, so an unexpected success shows up as a readable
// mismatch in EXPECT_EQ.
std::string errorOf(QCoro::Task<std::int64_t>&& task) {
  try {
    await(std::move(task));
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no error";
}

// ---- every older version --------------------------------------------------------------------

TEST(SchemaMigrationTest, EveryOlderVersionMigratesToElevenKeepingItsRows) {
  for (int version = 1; version <= 10; ++version) {
    SCOPED_TRACE("from version " + std::to_string(version));
    DatabaseDirectory dir;
    makeDatabaseAt(dir, version);
    auto log = std::make_shared<StatementLog>();
    auto db = dir.open(log);

    const auto rows =
        await(db->select(db->profileEntries, {.orderBy = {db->profileEntries.id.asc()}}));
    EXPECT_EQ(rows, expectedRowsFrom(version));

    std::vector<std::string> writes;
    for (int v = version + 1; v <= 11; ++v)
      writes.push_back("pragma user_version = " + std::to_string(v));
    writes.push_back("PRAGMA user_version = 11;");
    EXPECT_EQ(userVersionWrites(log->take()), writes);

    auto raw = dir.raw();
    EXPECT_EQ(dir.userVersion(), 11);
    // Sorted because the order in which tables and columns were added depends on the starting
    // version.
    EXPECT_EQ(sorted(dbtest::tableNames(raw)),
              (std::vector<std::string>{"app_notifications", "profile_entries"}));
    std::vector<std::string> allColumns;
    for (const auto& [column, sql] : kProfileColumnSql)
      if (column != "test_url") allColumns.push_back(column);
    EXPECT_EQ(sorted(dbtest::columnNames(raw, "profile_entries")), sorted(allColumns));

    const auto notifications = await(db->select(db->appNotifications));
    if (version == 10) {
      ASSERT_EQ(notifications.size(), 1u);  // the former quota kinds are gone
      EXPECT_EQ(notifications[0].id, "n2");
      EXPECT_EQ(notifications[0].kind, NotificationKind::expiryReminder);
      EXPECT_EQ(notifications[0].thresholdValue, 7);
    } else {
      // Versions below 10 had no notifications table, so the migration creates it empty.
      EXPECT_TRUE(notifications.empty());
    }
    // The migrated tables take writes like new ones.
    await(db->insert(db->appNotifications,
                     AppNotificationsCompanion{.id = "new",
                                               .kind = NotificationKind::accountUnavailable,
                                               .createdAt = QDateTime::currentDateTimeUtc()}));
  }
}

TEST(SchemaMigrationTest, AFileFromVersionOneEndsWithTheMigratedColumnsLast) {
  DatabaseDirectory dir;
  makeDatabaseAt(dir, 1);
  auto db = dir.open();
  await(db->count(db->profileEntries));
  auto raw = dir.raw();
  const auto columns = dbtest::columnNames(raw, "profile_entries");
  ASSERT_EQ(columns.size(), 20u);
  // ALTER TABLE appends columns, so their order records the order of the steps. profile_override
  // comes first of the seven because it began as test_url, which was there before step 4 to 5
  // added the others.
  EXPECT_EQ(std::vector<std::string>(columns.end() - 7, columns.end()),
            (std::vector<std::string>{"profile_override", "user_override", "populated_headers",
                                      "source_token", "fallback_url", "fallback_source_token",
                                      "refill_date"}));
}

// SQLite rejects adding a column that exists, so a step that did not look first would fail on
// these files. From version 6 with fallback_url present, two columns remain to add; from version 8
// with refill_date present, none.
TEST(SchemaMigrationTest, ColumnStepsAddOnlyWhatIsMissing) {
  struct Case {
    int version;
    std::string presentColumn;
    std::vector<std::string> added;
  };
  const std::vector<Case> cases{
      {6,
       "fallback_url",
       {R"(ALTER TABLE "profile_entries" ADD COLUMN "fallback_source_token" TEXT NULL;)",
        R"(ALTER TABLE "profile_entries" ADD COLUMN "refill_date" TEXT NULL;)"}},
      {8, "refill_date", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    DatabaseDirectory dir;
    makeDatabaseAt(dir, c.version);
    {
      // The inner scope closes this connection before the app opens the file.
      auto raw = dir.raw();
      execute(raw,
              "ALTER TABLE profile_entries ADD COLUMN " + kProfileColumnSql.at(c.presentColumn));
    }
    auto log = std::make_shared<StatementLog>();
    auto db = dir.open(log);
    await(db->count(db->profileEntries));
    std::vector<std::string> alters;
    for (const auto& sql : log->take())
      if (sql.starts_with("ALTER")) alters.push_back(sql);
    EXPECT_EQ(alters, c.added);
    EXPECT_EQ(dir.userVersion(), 11);
  }
}

TEST(SchemaMigrationTest, VersionZeroWithATableCountsAsNew) {
  DatabaseDirectory dir;
  std::string before;
  {
    auto raw = dir.raw();
    createProfileTable(raw, 9);
    insertProfiles(raw, 9);
    // SQLite keeps the CREATE text in sqlite_master and rewrites it when a column is added or
    // renamed. Equal text before and after therefore shows that the table was left as it was,
    // although a version 0 file gets its missing tables created.
    before =
        raw.execAndGet("SELECT sql FROM sqlite_master WHERE name = 'profile_entries'").getString();
  }
  auto db = dir.open();
  EXPECT_EQ(await(db->count(db->profileEntries)), 2);
  EXPECT_EQ(await(db->count(db->appNotifications)), 0);
  auto raw = dir.raw();
  EXPECT_EQ(
      raw.execAndGet("SELECT sql FROM sqlite_master WHERE name = 'profile_entries'").getString(),
      before);
  EXPECT_EQ(dir.userVersion(), 11);
}

TEST(SchemaMigrationTest, AVersionAboveElevenIsStoredAsElevenWithoutASteps) {
  DatabaseDirectory dir;
  makeDatabaseAt(dir, 10);
  {
    auto raw = dir.raw();
    execute(raw, "PRAGMA user_version = 12");
  }
  auto log = std::make_shared<StatementLog>();
  auto db = dir.open(log);
  // Step 10 to 11 would have left one row of the three.
  EXPECT_EQ(await(db->count(db->appNotifications)), 3);  // no step ran: the quota rows stay
  EXPECT_EQ(userVersionWrites(log->take()),
            (std::vector<std::string>{"PRAGMA user_version = 11;"}));
  EXPECT_EQ(dir.userVersion(), 11);
}

TEST(SchemaMigrationTest, AnUnknownVersionFailsEveryStatementOfTheProcess) {
  DatabaseDirectory dir;
  makeDatabaseAt(dir, 10);
  {
    auto raw = dir.raw();
    execute(raw, "PRAGMA user_version = -1");
  }
  auto log = std::make_shared<StatementLog>();
  auto db = dir.open(log);
  try {
    await(db->count(db->profileEntries));
    // Without this the test would pass when no exception is thrown.
    ADD_FAILURE() << "the open succeeded";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "Unknown migration from -1");
  }
  // Empties the log, so that the check below sees only what the second query caused.
  log->take();
  EXPECT_EQ(errorOf(db->count(db->appNotifications)), "Unknown migration from -1");
  EXPECT_TRUE(log->take().empty());  // no new attempt
  EXPECT_EQ(dir.userVersion(), -1);
}

// ---- failures in the middle of a step --------------------------------------------------------

TEST(SchemaMigrationTest, AStepThatFailsMidwayLeavesThePreviousVersionForTheNextOpen) {
  DatabaseDirectory dir;
  makeDatabaseAt(dir, 4);
  {
    // Something named like the table step 4 to 5 creates last, after its column rename.
    auto raw = dir.raw();
    // Tables and indexes share one namespace in SQLite, so creating the table app_proxy_entries
    // now fails.
    execute(raw, "CREATE INDEX app_proxy_entries ON profile_entries(name)");
  }
  const std::string failure = "there is already an index named app_proxy_entries";
  auto log = std::make_shared<StatementLog>();
  {
    auto db = dir.open(log);
    EXPECT_EQ(errorOf(db->count(db->profileEntries)), failure);
    const auto statements = log->take();
    // Proves that the rename had already run when the step failed. Otherwise the column check
    // below would pass without any rollback.
    EXPECT_NE(
        std::ranges::find(
            statements,
            R"(ALTER TABLE "profile_entries" RENAME COLUMN "test_url" TO "profile_override";)"),
        statements.end());
    // The failure stays for the rest of the run.
    EXPECT_EQ(errorOf(db->count(db->profileEntries)), failure);
    EXPECT_TRUE(log->take().empty());
  }
  {
    auto raw = dir.raw();
    EXPECT_EQ(dir.userVersion(), 4);
    EXPECT_EQ(dbtest::columnNames(raw, "profile_entries"), profileColumnsAt(4));  // rename undone
    EXPECT_EQ(sorted(dbtest::tableNames(raw)),
              (std::vector<std::string>{"geo_asset_entries", "profile_entries"}));
    // Removes the obstacle, so the same step can succeed. It takes a new AppDatabase, since the
    // earlier one keeps its failure.
    execute(raw, "DROP INDEX app_proxy_entries");
  }
  auto db = dir.open();
  EXPECT_EQ(await(db->select(db->profileEntries, {.orderBy = {db->profileEntries.id.asc()}})),
            expectedRowsFrom(4));
  EXPECT_EQ(dir.userVersion(), 11);
}

TEST(SchemaMigrationTest, AFailedVersionWriteFailsTheMigration) {
  DatabaseDirectory dir;
  makeDatabaseAt(dir, 5);
  auto log = std::make_shared<StatementLog>();
  // Matches exactly the lowercase write that ends step 5 to 6, after the schema change of that
  // step. The source_token column it added must disappear again with the failed write.
  log->failOn([](const std::string& sql) { return sql == "pragma user_version = 6"; });
  {
    auto db = dir.open(log);
    EXPECT_EQ(errorOf(db->count(db->profileEntries)),
              "injected failure at [pragma user_version = 6]");
  }
  {
    auto raw = dir.raw();
    EXPECT_EQ(dir.userVersion(), 5);
    EXPECT_EQ(dbtest::columnNames(raw, "profile_entries"), profileColumnsAt(5));  // step undone
  }
  // The second open reuses this log, so the matcher has to be cleared first or the same write
  // would fail again.
  log->failOn({});
  auto db = dir.open(log);
  EXPECT_EQ(await(db->select(db->profileEntries, {.orderBy = {db->profileEntries.id.asc()}})),
            expectedRowsFrom(5));
  EXPECT_EQ(dir.userVersion(), 11);
}

}  // namespace
}  // namespace vesk::foundation
