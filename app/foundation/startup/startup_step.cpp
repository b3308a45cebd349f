/*
 * Logs the start, end and failure of start-up steps and remembers the name of the last failed one.
 * That name is a single value for the whole process: a starting step clears it and a failing step
 * sets it.
 */
#include "startup/startup_step.h"

namespace vesk::foundation {
namespace {

// A local static is built on first use, so it does not depend on initialization order across
// source files.
std::string& failedStep() {
  static std::string name;
  return name;
}

}  // namespace

const std::string& lastFailedStartupStep() { return failedStep(); }

namespace detail {

void logStepStart(const std::string& name) {
  failedStep().clear();
  namedLogger("bootstrap").info("initializing [" + name + "]");
}

void logStepDone(const std::string& name, std::chrono::steady_clock::time_point started) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - started)
                      .count();
  namedLogger("bootstrap").debug("[" + name + "] initialized in " + std::to_string(ms) + "ms");
}

void logStepFailed(const std::string& name, std::exception_ptr error) {
  failedStep() = name;
  namedLogger("bootstrap").error("[" + name + "] error initializing", errorText(error));
}

}  // namespace detail

QCoro::Task<void> runOptionalStartupStep(std::string name,
                                         std::function<QCoro::Task<void>()> action,
                                         StartupTimeout timeout) {
  try {
    // The failed name stays set after the error is swallowed, until another step starts.
    co_await runStartupStep<void>(std::move(name), std::move(action), timeout);
  } catch (...) {
    // Logged by the step; start-up goes on.
  }
}

}  // namespace vesk::foundation
