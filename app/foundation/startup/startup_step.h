#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "async/timeout.h"
#include "logging/logger.h"

namespace vesk::foundation {

using StartupTimeout = std::optional<std::chrono::milliseconds>;

namespace detail {
void logStepStart(const std::string& name);
void logStepDone(const std::string& name, std::chrono::steady_clock::time_point started);
void logStepFailed(const std::string& name, std::exception_ptr error);
}  // namespace detail

// Runs one mandatory start-up step: logs it, times it, waits for its action (at most `timeout`,
// without cancelling it) and rethrows its failure after logging it.
template <class T>
QCoro::Task<T> runStartupStep(std::string name, std::function<QCoro::Task<T>()> action,
                              StartupTimeout timeout = std::nullopt) {
  const auto started = std::chrono::steady_clock::now();
  detail::logStepStart(name);
  std::exception_ptr failure;
  try {
    auto task = timeout ? withTimeout(callHeld<T>(std::move(action)), *timeout) : action();
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      detail::logStepDone(name, started);
      co_return;
    } else {
      auto value = co_await std::move(task);
      detail::logStepDone(name, started);
      co_return value;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  detail::logStepFailed(name, failure);
  std::rethrow_exception(failure);
}

// The name of the step whose failure was the last thing start-up did; empty once another step
// has begun since.
const std::string& lastFailedStartupStep();

// Runs an optional step through runStartupStep and swallows its failure.
QCoro::Task<void> runOptionalStartupStep(std::string name,
                                         std::function<QCoro::Task<void>()> action,
                                         StartupTimeout timeout = std::nullopt);

}  // namespace vesk::foundation
