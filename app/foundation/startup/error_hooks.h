#pragma once

#include <exception>
#include <string>

namespace vesk::foundation {

// For errors nothing else handled: logged at Error on "app"; answers true (handled).
bool onPlatformError(std::exception_ptr error, const std::string& stackTrace);

// Installs the platform hook for errors of detached work.
void installPlatformErrorHook();

// What the interface toolkit reports of an error it caught while building, laying out or
// painting.
struct ToolkitErrorReport {
  std::string exception;
  // Where it happened, when the toolkit says.
  std::string stackTrace;
  // Reports the toolkit itself counts as harmless.
  bool silent = false;
};

// The toolkit's hook: a silent report is ignored, any other logged at Error on "app".
void onToolkitError(const ToolkitErrorReport& report);

}  // namespace vesk::foundation
