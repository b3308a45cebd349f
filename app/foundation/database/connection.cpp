/*
 * Runs SQL on one SQLite connection. `execute` and `query` both go through `prepare`, which
 * informs the observer, finds or compiles the cached statement and binds the parameters;
 * `ResetOnExit` then makes the statement reusable, also when a step throws. After `watchWrites`,
 * SQLite's update hook collects the names of changed tables until `takeWrittenTables` hands them
 * over.
 */
#include "database/connection.h"

#include <sqlite3.h>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace vesk::foundation {
namespace {

// Prepared statements kept for reuse; more distinct texts than this start the cache afresh.
constexpr std::size_t kStatementCacheSize = 128;

// Leaves a statement reset however its run ends, so it holds no lock and can be reused.
struct ResetOnExit {
  SQLite::Statement& statement;
  // Destructors are noexcept by default, so an exception leaving this one would end the program.
  ~ResetOnExit() {
    try {
      statement.reset();
      statement.clearBindings();
    } catch (...) {
      // A failed step reports its error again on reset; the step already threw it.
    }
  }
};

SqlValue columnValue(const SQLite::Column& column) {
  switch (column.getType()) {
    case SQLITE_NULL:
      return nullptr;
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(column.getInt64());
    case SQLITE_FLOAT:
      return column.getDouble();
    // Text and blobs both become strings, so callers cannot tell them apart afterwards.
    default:
      return column.getString();
  }
}

}  // namespace

Connection::Connection(std::unique_ptr<SQLite::Database> database, StatementObserver observer)
    : database_(std::move(database)), observer_(std::move(observer)) {}

Connection::~Connection() {
  // Statements belong to the open database and have to be finalized before it closes.
  cache_.clear();
  // The hook was given `this`, so it is removed before the object goes away.
  sqlite3_update_hook(database_->getHandle(), nullptr, nullptr);
}

sqlite3* Connection::handle() const { return database_->getHandle(); }

SQLite::Statement& Connection::prepare(const std::string& sql,
                                       const std::vector<SqlValue>& params) {
  // Called first, so an observer that throws keeps the statement from being compiled or bound.
  if (observer_) observer_(sql);
  auto found = cache_.find(sql);
  if (found == cache_.end()) {
    // This destroys all cached statements, so a reference from an earlier `prepare` must no longer
    // be in use. With 128 texts cached, a new one empties the cache and becomes its only entry.
    if (cache_.size() >= kStatementCacheSize) cache_.clear();
    found = cache_.emplace(sql, std::make_unique<SQLite::Statement>(*database_, sql)).first;
  }
  SQLite::Statement& statement = *found->second;
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers parameters from 1, so `params[0]` is bound at index 1.
    const int index = static_cast<int>(i + 1);
    std::visit(
        [&](const auto& value) {
          using V = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<V, std::nullptr_t>)
            statement.bind(index);
          else if constexpr (std::is_same_v<V, std::int64_t>)
            statement.bind(index, static_cast<int64_t>(value));
          else if constexpr (std::is_same_v<V, double>)
            statement.bind(index, value);
          else
            // `params` outlives the run, and the bindings are cleared when it ends.
            statement.bindNoCopy(index, value);
        },
        params[i]);
  }
  return statement;
}

std::int64_t Connection::execute(const std::string& sql, const std::vector<SqlValue>& params) {
  SQLite::Statement& statement = prepare(sql, params);
  ResetOnExit reset{statement};
  // Any rows the statement returns are stepped over and dropped.
  while (statement.executeStep()) {
  }
  // Meaningful only after an INSERT, UPDATE or DELETE; other statements leave SQLite's previous
  // count in place.
  return sqlite3_changes64(handle());
}

std::vector<SqlRow> Connection::query(const std::string& sql, const std::vector<SqlValue>& params) {
  SQLite::Statement& statement = prepare(sql, params);
  ResetOnExit reset{statement};
  const int count = statement.getColumnCount();
  // All rows share one list of column names instead of each holding a copy.
  auto names = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < count; ++i) names->emplace_back(statement.getColumnName(i));
  std::vector<SqlRow> rows;
  while (statement.executeStep()) {
    std::vector<SqlValue> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values.push_back(columnValue(statement.getColumn(i)));
    rows.emplace_back(names, std::move(values));
  }
  return rows;
}

std::int64_t Connection::lastInsertRowid() const { return sqlite3_last_insert_rowid(handle()); }

// SQLite turns autocommit off while a transaction is open, so zero means one is.
bool Connection::inTransaction() const { return sqlite3_get_autocommit(handle()) == 0; }

void Connection::watchWrites() { sqlite3_update_hook(handle(), &Connection::onUpdate, this); }

// SQLite calls this in the middle of a step, so it only notes the table name and runs no SQL.
void Connection::onUpdate(void* self, int, const char*, const char* table, long long) {
  static_cast<Connection*>(self)->markWritten(table);
}

void Connection::markWritten(std::string_view table) {
  // Every row of a statement reports its table: only the first costs an allocation.
  if (!written_.contains(table)) written_.emplace(table);
}

// Leaves an empty set behind, so each call returns only the tables written since the last one.
TableSet Connection::takeWrittenTables() { return std::exchange(written_, {}); }

}  // namespace vesk::foundation
