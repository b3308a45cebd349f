#pragma once

#include <exception>
#include <string>

namespace vesk::foundation {

// For errors nothing else handled: logged at Error on "app"; answers true (handled).
bool onPlatformError(std::exception_ptr error, const std::string& stackTrace);

// What the interface toolkit reports while building, laying out or painting.
struct ToolkitErrorReport {
  std::string exception;
  std::string stackTrace;
  bool silent = false;
};
void onToolkitError(const ToolkitErrorReport& report);

// Installs both hooks: the platform hook for detached work, the toolkit hook for QML errors
// once a QML engine exists (installToolkitErrorHook).
void installPlatformErrorHook();

}  // namespace vesk::foundation
