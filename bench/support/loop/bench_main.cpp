/*
 * Runs a bench coroutine inside the event loop and turns its end, by value or by exception, into
 * an exit status.
 */
#include "support/loop/bench_main.h"

#include <cstdio>
#include <exception>
#include <optional>

#include <QCoreApplication>
#include <QTimer>

namespace vesk::bench {
namespace {

QCoro::Task<void> runAndQuit(const char* name, std::function<QCoro::Task<int>()> bench,
                             int& status) {
  try {
    status = co_await bench();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", name, error.what());
    status = 1;
  }
  QCoreApplication::exit(status);
}

}  // namespace

int runOnEventLoop(const char* name, const std::function<QCoro::Task<int>()>& bench) {
  int status = 1;
  std::optional<QCoro::Task<void>> running;
  // Started from within the loop: a bench that finished before exec() would call exit() with no
  // loop to end.
  QTimer::singleShot(0, [&] { running.emplace(runAndQuit(name, bench, status)); });
  return QCoreApplication::exec() == 0 ? status : 1;
}

}  // namespace vesk::bench
