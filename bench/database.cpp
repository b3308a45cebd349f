// Prints how fast the app database takes writes and how soon a watched query sees a commit, and
// the rows of one transaction against raw SQLite doing the same inserts in the same run (target:
// under 3x per row).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "database/app_database.h"
#include "database/expression.h"
#include "support/loop/bench_main.h"
#include "support/statistics.h"

namespace {

using namespace vesk::foundation;
using namespace std::chrono_literals;
using vesk::bench::Clock;
using vesk::bench::millis;
using vesk::bench::millisSince;
using vesk::bench::percentile;

// Every field except lastUpdate follows from n, so distinct n give distinct ids: profile(7) has id
// "profile-7", upload 7 and download 14. The app database and the raw floor both build their
// records here, so both figures include that cost.
ProfileEntriesCompanion profile(int n) {
  return ProfileEntriesCompanion{.id = "profile-" + std::to_string(n),
                                 .type = ProfileType::remote,
                                 .active = false,
                                 .name = "Profile " + std::to_string(n),
                                 .url = "https://sub.example/" + std::to_string(n),
                                 .lastUpdate = QDateTime::currentDateTimeUtc(),
                                 .updateInterval = Duration(std::chrono::hours(12)),
                                 .upload = std::int64_t{n},
                                 .download = std::int64_t{n} * 2,
                                 .total = std::int64_t{1} << 40};
}

// Rates come from the batch total, so rows and millis must both be above zero: 20000 rows in 500
// ms print as 40000 rows/s and 25.0 us/row.
void printRate(const char* what, int rows, double millis) {
  std::printf("%-38s %6d rows %9.1f ms %9.0f rows/s %8.1f us/row\n", what, rows, millis,
              rows / (millis / 1000.0), millis * 1000.0 / rows);
}

// The floor: raw SQLite given the same records. One statement prepared once, each record turned
// into its column values and bound, in one transaction, in a file of its own with the same schema
// and SQLite's same defaults.
double rawTransactionMillis(const QString& file, const std::string& createTable, int first,
                            int rows) {
  // Turns any SQLite error into an exception, so a failed statement ends the run instead of
  // yielding a figure.
  const auto exec = [](sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
  };
  sqlite3* db = nullptr;
  if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
    throw std::runtime_error("cannot open the raw database");
  // The file must be new, since a plain CREATE TABLE fails where the table exists; run() puts the
  // round number in the name for that.
  exec(db, createTable);
  // Only the SQL text is kept from the first record. It serves every row, which relies on each
  // profile giving the same columns in the same order.
  const auto sql = insertStatement(ProfileEntriesTable::kTableName,
                                   ProfileEntriesTable::columnValues(profile(first)))
                       .sql;
  // The clock covers BEGIN, preparing, binding and COMMIT, but not opening the file, creating the
  // table or closing.
  const auto start = Clock::now();
  exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
  for (int row = first; row < first + rows; ++row) {
    // Must outlive the step below, because the text is bound without a copy.
    const auto columns = ProfileEntriesTable::columnValues(profile(row));
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // SQLite numbers parameters from 1, so column 0 binds to index 1.
      const int index = static_cast<int>(i + 1);
      std::visit(
          [&](const auto& value) {
            using V = std::decay_t<decltype(value)>;
            // The branch is picked at compile time for each alternative, so value.data() is
            // compiled only for types that reach the last one.
            if constexpr (std::is_same_v<V, std::nullptr_t>)
              sqlite3_bind_null(insert, index);
            else if constexpr (std::is_same_v<V, std::int64_t>)
              sqlite3_bind_int64(insert, index, value);
            else if constexpr (std::is_same_v<V, double>)
              sqlite3_bind_double(insert, index, value);
            else
              sqlite3_bind_text(insert, index, value.data(), static_cast<int>(value.size()),
                                SQLITE_STATIC);
          },
          columns[i].second);
    }
    if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    // A stepped statement must be reset before it takes new bindings.
    sqlite3_reset(insert);
    // Reset keeps the old bindings; clearing them drops the pointers into columns before it is
    // destroyed.
    sqlite3_clear_bindings(insert);
  }
  // sqlite3_close refuses with SQLITE_BUSY while a statement is still open.
  sqlite3_finalize(insert);
  exec(db, "COMMIT");
  const double millis = millisSince(start);
  sqlite3_close(db);
  return millis;
}

QCoro::Task<void> run(AppDatabase& db, const QString& folder) {
  constexpr int kSingle = 2000;
  constexpr int kBatch = 20000;
  constexpr int kRounds = 3;
  constexpr int kSamples = 300;
  const auto& table = db.profileEntries;

  co_await db.count(table);  // open and create the schema outside the figures

  auto start = Clock::now();
  // Each insert is awaited before the next starts, so this measures one write at a time, with ids
  // 0 to 1999.
  for (int i = 0; i < kSingle; ++i) co_await db.insert(table, profile(i));
  printRate("insert, one statement each", kSingle, millisSince(start));

  // The transaction and its floor take turns, three rounds each; the medians are compared.
  const auto schema = co_await db.customSelect(
      "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'profile_entries'");
  std::vector<double> transactionMillis;
  std::vector<double> rawMillis;
  // First unused id. Rounds start at 2000, 22000 and 42000, and the watch samples carry on from
  // 62000, so no id repeats.
  int next = kSingle;
  for (int round = 0; round < kRounds; ++round, next += kBatch) {
    start = Clock::now();
    // The closure captures locals by reference, which holds because the transaction is awaited in
    // this same expression. Inserts go through tx, not db, to belong to the transaction.
    co_await db.transaction([&](DatabaseExecutor& tx) -> QCoro::Task<void> {
      for (int i = next; i < next + kBatch; ++i) co_await tx.insert(table, profile(i));
    });
    transactionMillis.push_back(millisSince(start));
    rawMillis.push_back(
        rawTransactionMillis(QDir(folder).filePath("raw" + QString::number(round) + ".sqlite"),
                             schema.at(0).readText("sql"), next, kBatch));
  }
  const double transaction = percentile(transactionMillis, 0.5);
  const double raw = percentile(rawMillis, 0.5);
  printRate("insert, all in one transaction", kBatch, transaction);
  printRate("raw SQLite, same inserts, one transaction", kBatch, raw);
  // Both sides insert kBatch rows, so the ratio of totals is also the ratio per row: 300 ms
  // against 120 ms gives 2.50x.
  std::printf("%-38s %.2fx per row (target under 3x; medians of %d rounds)\n",
              "transaction against raw SQLite", transaction / raw, kRounds);

  start = Clock::now();
  const auto rows = co_await db.select(table);
  printRate("select and map every row", static_cast<int>(rows.size()), millisSince(start));

  // A watched count sees each committed insert; the figure is from the write's return to the
  // watcher's delivery, and from the write's start to it.
  std::int64_t delivered = -1;
  Clock::time_point deliveredAt;
  // The callback writes to delivered and deliveredAt, which are declared earlier and so outlive
  // the subscription. The first delivery replaces the -1 and gives the count the samples start
  // from.
  auto subscription = db.watchCount(table).listen([&](const std::int64_t& count) {
    delivered = count;
    deliveredAt = Clock::now();
  });
  while (delivered < 0) co_await QCoro::sleepFor(0ms);
  std::vector<double> afterCommit;
  std::vector<double> afterIssue;
  for (int i = 0; i < kSamples; ++i) {
    // Each insert must raise the count by exactly one, say from 62000 to 62001. The wait below is
    // for that exact value, so nothing else may write to this table during the samples.
    const std::int64_t expected = delivered + 1;
    const auto issued = Clock::now();
    co_await db.insert(table, profile(next + i));
    const auto committed = Clock::now();
    while (delivered != expected) co_await QCoro::sleepFor(0ms);
    // Uses the time stamped in the callback, so the polling loop's own delay in noticing the
    // delivery is not counted.
    afterCommit.push_back(millis(deliveredAt - committed));
    afterIssue.push_back(millis(deliveredAt - issued));
  }
  std::printf("%-38s %6d runs  median %.3f ms  p95 %.3f ms  max %.3f ms\n",
              "watched query re-run after commit", kSamples, percentile(afterCommit, 0.5),
              percentile(afterCommit, 0.95), percentile(afterCommit, 1.0));
  std::printf("%-38s %6d runs  median %.3f ms  p95 %.3f ms  max %.3f ms\n",
              "write issued to watcher delivery", kSamples, percentile(afterIssue, 0.5),
              percentile(afterIssue, 0.95), percentile(afterIssue, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Declared before db, so the database is destroyed before the folder is removed.
  QTemporaryDir dir;
  const QString support = dir.path();
  AppDatabase db(
      AppDatabase::Options{.location = {.temporaryDirectory = [] { return QDir::tempPath(); },
                                        .supportDirectory = [support] { return support; }}});
  std::printf("app database bench: SQLite %s, file %s\n", sqlite3_libversion(),
              QDir(support).filePath("db.sqlite").toUtf8().constData());
  // The task borrows db and support by reference; both live in main until the event loop has
  // returned its exit code.
  return vesk::bench::runOnEventLoop("bench_database", [&]() -> QCoro::Task<int> {
    co_await run(db, support);
    co_return 0;
  });
}
