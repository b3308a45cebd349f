#pragma once

#include <exception>
#include <string>

namespace vesk::foundation {

// For errors nothing else handled: logged at Error on "app"; answers true (handled).
bool onPlatformError(std::exception_ptr error, const std::string& stackTrace);

// Installs the platform hook for errors of detached work. (The interface toolkit's hook is not
// built yet: it comes with the screens.)
void installPlatformErrorHook();

}  // namespace vesk::foundation
