/*
 * Gives database tests a log of the SQL that AppDatabase runs and a temporary directory that holds
 * its file. The directory opens the file either as an AppDatabase, whose observer passes each
 * statement to the log, or as a plain SQLite connection for fixtures and checks. The same observer
 * path injects failures, since an exception thrown by the log leaves through the observer call.
 */
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <QDir>
#include <QTemporaryDir>

#include "database/app_database.h"

namespace vesk::foundation::dbtest {

// The statements the database ran, in order, as the worker saw them. `failOn` makes the
// statement it matches fail, as a real failure at that point would.
class StatementLog {
 public:
  void record(const std::string& sql) {
    std::function<bool(const std::string&)> fail;
    {
      // The matcher is copied under the lock but called after it is released, so a matcher may use
      // the log itself without deadlock. A statement made to fail is still recorded.
      std::lock_guard lock(mutex_);
      statements_.push_back(sql);
      fail = failOn_;
    }
    if (fail && fail(sql)) throw std::runtime_error("injected failure at [" + sql + "]");
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    // Leaves the list empty, so the next call returns only later statements.
    return std::exchange(statements_, {});
  }
  // An empty function turns the failures off again.
  void failOn(std::function<bool(const std::string&)> match) {
    std::lock_guard lock(mutex_);
    failOn_ = std::move(match);
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> statements_;
  std::function<bool(const std::string&)> failOn_;
};

// A support directory of its own for each test.
class DatabaseDirectory {
 public:
  QString path() const { return dir_.path(); }
  std::string file() const {
    return QDir(dir_.path()).filePath(QString(AppDatabase::kFileName.data())).toStdString();
  }
  bool fileExists() const { return QFile::exists(QString::fromStdString(file())); }

  AppDatabase::Options options(std::shared_ptr<StatementLog> log = {}) const {
    // Captured by value, so the options do not refer back to this object. The directory must still
    // outlive the database, because QTemporaryDir deletes the folder when destroyed.
    const QString support = dir_.path();
    AppDatabase::Options options{.location = {.temporaryDirectory = [] { return QDir::tempPath(); },
                                              .supportDirectory = [support] { return support; }}};
    if (log) options.observer = [log](const std::string& sql) { log->record(sql); };
    return options;
  }
  std::unique_ptr<AppDatabase> open(std::shared_ptr<StatementLog> log = {}) const {
    return std::make_unique<AppDatabase>(options(std::move(log)));
  }
  // A connection of the test's own, to make fixtures and look at the file.
  SQLite::Database raw() const {
    return SQLite::Database(file(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  }
  int userVersion() const { return raw().execAndGet("PRAGMA user_version").getInt(); }

 private:
  QTemporaryDir dir_;
};

inline std::vector<std::string> tableNames(SQLite::Database& db) {
  std::vector<std::string> names;
  SQLite::Statement query(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
  while (query.executeStep()) names.push_back(query.getColumn(0).getString());
  return names;
}

inline std::vector<std::string> columnNames(SQLite::Database& db, const std::string& table) {
  std::vector<std::string> names;
  SQLite::Statement query(db, "SELECT name FROM pragma_table_info(?)");
  query.bind(1, table);
  while (query.executeStep()) names.push_back(query.getColumn(0).getString());
  return names;
}

}  // namespace vesk::foundation::dbtest
