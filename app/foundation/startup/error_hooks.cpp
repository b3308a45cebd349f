/*
 * Writes errors that reached the platform hook or the interface toolkit to the "app" logger. The
 * platform hook sees errors only after installPlatformErrorHook has run.
 */
#include "startup/error_hooks.h"

#include "async/unhandled_errors.h"
#include "logging/logger.h"

namespace vesk::foundation {

bool onPlatformError(std::exception_ptr error, const std::string& stackTrace) {
  const auto text = errorText(error);
  // An empty trace is passed as no trace at all, not as an empty one.
  namedLogger("app").error("unhandled platform error: " + text, text,
                           stackTrace.empty() ? std::nullopt : std::optional(stackTrace));
  return true;
}

void installPlatformErrorHook() { setUnhandledErrorHook(onPlatformError); }

void onToolkitError(const ToolkitErrorReport& report) {
  if (report.silent) return;
  namedLogger("app").error(
      "interface toolkit error: " + report.exception, report.exception,
      report.stackTrace.empty() ? std::nullopt : std::optional(report.stackTrace));
}

}  // namespace vesk::foundation
