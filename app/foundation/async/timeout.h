#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <QTimer>

#include <qcoro/qcorotask.h>

#include "async/wait_list.h"

namespace vesk::foundation {

class TimeoutError : public std::runtime_error {
 public:
  explicit TimeoutError(std::chrono::milliseconds limit)
      : std::runtime_error("TimeoutException after 0:00:" + secondsText(limit) +
                           ": Future not completed") {}

 private:
  static std::string secondsText(std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld.%06lld", static_cast<long long>(ms / 1000),
                  static_cast<long long>((ms % 1000) * 1000));
    return buffer;
  }
};

namespace detail {

template <class T>
struct TimedOutcome {
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr error;
  bool settled = false;
  WaitList waiters;
};

template <class T>
QCoro::Task<void> settleOutcome(std::shared_ptr<TimedOutcome<T>> outcome, QCoro::Task<T> task) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      outcome->value = true;
    } else {
      outcome->value.emplace(co_await std::move(task));
    }
  } catch (...) {
    outcome->error = std::current_exception();
  }
  outcome->settled = true;
  outcome->waiters.wakeAll();
}

}  // namespace detail

// Calls `action` and keeps it until the task it made has ended. A coroutine lambda reads its
// captures from its closure, so a task that a timed-out wait left running in the background
// needs its closure for as long as it runs.
template <class T>
QCoro::Task<T> callHeld(std::function<QCoro::Task<T>()> action) {
  if constexpr (std::is_void_v<T>) {
    co_await action();
  } else {
    co_return co_await action();
  }
}

// Waits for `task` for at most `limit`; past that it throws TimeoutError. The task itself is not
// cancelled: it runs on in the background and whoever holds its result gets it later.
template <class T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit) {
  auto outcome = std::make_shared<detail::TimedOutcome<T>>();
  detail::settleOutcome<T>(outcome, std::move(task));
  bool timedOut = false;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    timedOut = true;
    outcome->waiters.wakeAll();
  });
  if (!outcome->settled) timer.start(limit);
  while (!outcome->settled && !timedOut) co_await outcome->waiters.wait();
  timer.stop();
  if (!outcome->settled) throw TimeoutError(limit);
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
}

}  // namespace vesk::foundation
