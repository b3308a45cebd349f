#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "database/sql_value.h"

struct sqlite3;

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace vesk::foundation {

using TableSet = std::set<std::string, std::less<>>;

// Sees each statement's SQL before it runs on the worker; throwing from it fails the statement.
using StatementObserver = std::function<void(const std::string& sql)>;

// The SQLite connection as the worker uses it: statements with bound parameters, and the tables
// written since the last `takeWrittenTables`. Lives on the worker thread only.
class Connection {
 public:
  Connection(std::unique_ptr<SQLite::Database> database, StatementObserver observer);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs a statement to its end; the number of rows it changed.
  std::int64_t execute(const std::string& sql, const std::vector<SqlValue>& params = {});
  std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params = {});
  std::int64_t lastInsertRowid() const;
  bool inTransaction() const;

  // Reports writes through SQLite's update hook from now on.
  void watchWrites();
  // Counts a table as written even where the update hook stays silent (a DELETE without a
  // condition empties the table without calling it).
  void markWritten(std::string_view table);
  TableSet takeWrittenTables();

  sqlite3* handle() const;

 private:
  SQLite::Statement& prepare(const std::string& sql, const std::vector<SqlValue>& params);
  static void onUpdate(void* self, int operation, const char* database, const char* table,
                       long long rowid);

  std::unique_ptr<SQLite::Database> database_;
  StatementObserver observer_;
  std::map<std::string, std::unique_ptr<SQLite::Statement>, std::less<>> cache_;
  TableSet written_;
};

}  // namespace vesk::foundation
