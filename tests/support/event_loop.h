#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <qcoro/qcorotask.h>

namespace vesk::testing {

// Runs the event loop until `done` holds or `timeout` passes; whether it held.
inline bool spinUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  QDeadlineTimer deadline(timeout);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents();
  }
  return true;
}

// Runs the event loop for a while (lets queued work and timers run).
inline void spinFor(std::chrono::milliseconds duration) {
  QDeadlineTimer deadline(duration);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

namespace detail {
template <class T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error,
                          bool& done) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
    } else {
      value.emplace(co_await std::move(task));
    }
  } catch (...) {
    error = std::current_exception();
  }
  done = true;
}
}  // namespace detail

// Waits for a task on the event loop and gives its result (rethrows its error). Fails the test
// program loudly instead of hanging when the task never ends.
template <class T>
T await(QCoro::Task<T>&& task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
  std::optional<Stored> value;
  std::exception_ptr error;
  bool done = false;
  if constexpr (std::is_void_v<T>) {
    auto wrap = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
      co_await std::move(t);
      co_return true;
    };
    detail::capture<bool>(wrap(std::move(task)), value, error, done);
  } else {
    detail::capture<T>(std::move(task), value, error, done);
  }
  if (!spinUntil([&] { return done; }, timeout)) throw std::runtime_error("task timed out");
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*value);
}

}  // namespace vesk::testing
