// Prints how long the preference store takes to open a large file and what one write costs on the
// UI thread (target: 100,000 keys open under 200 ms, a write under 5 ms on the UI thread), at
// several sizes so that the growth can be seen, and how long the write then takes to reach the
// file on the writer's thread.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "preferences/shared_preferences.h"
#include "support/loop/bench_main.h"
#include "support/statistics.h"

namespace {

using namespace vesk::foundation;
using vesk::bench::Clock;
using vesk::bench::millisSince;
using vesk::bench::percentile;

// A file of `keys` keys of the kinds the store holds, as the app writes it.
QByteArray storeText(int keys) {
  QByteArray text = "{";
  for (int i = 0; i < keys; ++i) {
    if (i) text += ',';
    const QByteArray key = "\"key-" + QByteArray::number(i) + "\":";
    switch (i % 4) {
      case 0:
        text += key + "\"value number " + QByteArray::number(i) + "\"";
        break;
      case 1:
        text += key + QByteArray::number(i);
        break;
      case 2:
        text += key + (i % 3 ? "true" : "false");
        break;
      default:
        text += key + "[\"a\",\"b\"]";
        break;
    }
  }
  return text + "}";
}

constexpr int kRounds = 5;
constexpr int kWrites = 200;

QCoro::Task<void> measure(const QString& folder, int keys) {
  const QString path =
      QDir(folder).filePath("shared_preferences_" + QString::number(keys) + ".json");
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(storeText(keys)) < 0)
      throw std::runtime_error("cannot write the bench file");
  }
  std::vector<double> opens;
  std::shared_ptr<SharedPreferences> store;
  for (int round = 0; round < kRounds; ++round) {
    store.reset();
    const auto start = Clock::now();
    store = SharedPreferences::open(path);
    opens.push_back(millisSince(start));
  }
  // One write first, so the writer's one-time reading of the file is not in the figures.
  co_await store->setInt("key-1", -1);

  std::vector<double> onUiThread;
  std::vector<double> toFile;
  for (int i = 0; i < kWrites; ++i) {
    const auto start = Clock::now();
    auto write = store->setInt("key-" + std::to_string((i * 7919) % keys), i);
    onUiThread.push_back(millisSince(start));
    if (!co_await std::move(write)) throw std::runtime_error("a write failed");
    toFile.push_back(millisSince(start));
  }
  std::printf(
      "%7d keys  open median %7.1f ms  max %7.1f ms  |  write on the UI thread median %.3f ms"
      "  p95 %.3f ms  max %.3f ms  |  in the file after median %6.1f ms\n",
      keys, percentile(opens, 0.5), percentile(opens, 1.0), percentile(onUiThread, 0.5),
      percentile(onUiThread, 0.95), percentile(onUiThread, 1.0), percentile(toFile, 0.5));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  std::printf(
      "preference store bench (targets at 100000 keys: open under 200 ms, a write under "
      "5 ms on the UI thread)\n");
  return vesk::bench::runOnEventLoop("bench_preferences", [&]() -> QCoro::Task<int> {
    for (const int keys : {1'000, 20'000, 50'000, 100'000}) co_await measure(dir.path(), keys);
    co_return 0;
  });
}
