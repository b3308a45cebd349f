// Prints how fast the app database takes writes and how soon a watched query sees a commit.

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

namespace {

using namespace vesk::foundation;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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

void printRate(const char* what, int rows, double millis) {
  std::printf("%-38s %6d rows %9.1f ms %9.0f rows/s %8.1f us/row\n", what, rows, millis,
              rows / (millis / 1000.0), millis * 1000.0 / rows);
}

double percentile(std::vector<double> samples, double p) {
  std::ranges::sort(samples);
  return samples[std::min(samples.size() - 1, static_cast<std::size_t>(p * samples.size()))];
}

QCoro::Task<void> run(AppDatabase& db) {
  constexpr int kSingle = 2000;
  constexpr int kBatch = 20000;
  constexpr int kSamples = 300;
  const auto& table = db.profileEntries;

  co_await db.count(table);  // open and create the schema outside the figures

  auto start = Clock::now();
  for (int i = 0; i < kSingle; ++i) co_await db.insert(table, profile(i));
  printRate("insert, one statement each", kSingle, millisSince(start));

  start = Clock::now();
  co_await db.transaction([&](DatabaseExecutor& tx) -> QCoro::Task<void> {
    for (int i = kSingle; i < kSingle + kBatch; ++i) co_await tx.insert(table, profile(i));
  });
  printRate("insert, all in one transaction", kBatch, millisSince(start));

  start = Clock::now();
  const auto rows = co_await db.select(table);
  printRate("select and map every row", static_cast<int>(rows.size()), millisSince(start));

  // A watched count sees each committed insert; the figure is from the write's return to the
  // watcher's delivery, and from the write's start to it.
  std::int64_t delivered = -1;
  Clock::time_point deliveredAt;
  auto subscription = db.watchCount(table).listen([&](const std::int64_t& count) {
    delivered = count;
    deliveredAt = Clock::now();
  });
  while (delivered < 0) co_await QCoro::sleepFor(0ms);
  std::vector<double> afterCommit;
  std::vector<double> afterIssue;
  for (int i = 0; i < kSamples; ++i) {
    const std::int64_t expected = delivered + 1;
    const auto issued = Clock::now();
    co_await db.insert(table, profile(kSingle + kBatch + i));
    const auto committed = Clock::now();
    while (delivered != expected) co_await QCoro::sleepFor(0ms);
    afterCommit.push_back(
        std::chrono::duration<double, std::milli>(deliveredAt - committed).count());
    afterIssue.push_back(std::chrono::duration<double, std::milli>(deliveredAt - issued).count());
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
  QTemporaryDir dir;
  const QString support = dir.path();
  AppDatabase db(
      AppDatabase::Options{.location = {.temporaryDirectory = [] { return QDir::tempPath(); },
                                        .supportDirectory = [support] { return support; }}});
  std::printf("app database bench: SQLite %s, file %s\n", sqlite3_libversion(),
              QDir(support).filePath("db.sqlite").toUtf8().constData());
  int status = 0;
  auto bench = [&]() -> QCoro::Task<void> {
    try {
      co_await run(db);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "bench failed: %s\n", error.what());
      status = 1;
    }
    QCoreApplication::exit(status);
  };
  auto task = bench();
  return app.exec() == 0 ? status : 1;
}
