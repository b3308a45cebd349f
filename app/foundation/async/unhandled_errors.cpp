/*
 * Routes failures of detached tasks through a guarding coroutine to one process-wide hook, or to
 * standard error when the hook is empty or returns false.
 */
#include "async/unhandled_errors.h"

#include <cstdio>

#include "async/error_text.h"

namespace vesk::foundation {
namespace {

// The function-local static is built on first use, so the hook can be set even during static
// initialization.
UnhandledErrorHook& hook() {
  static UnhandledErrorHook instance;
  return instance;
}

QCoro::Task<void> guard(QCoro::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    reportUnhandledError(std::current_exception());
  }
}

}  // namespace

void setUnhandledErrorHook(UnhandledErrorHook hook_) { hook() = std::move(hook_); }

void reportUnhandledError(std::exception_ptr error, const std::string& stackTrace) {
  if (hook() && hook()(error, stackTrace)) return;
  std::fprintf(stderr, "unhandled error: %s\n", errorText(error).c_str());
}

void runDetached(QCoro::Task<void> task) { guard(std::move(task)); }

}  // namespace vesk::foundation
