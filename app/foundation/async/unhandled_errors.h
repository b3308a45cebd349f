#pragma once

#include <exception>
#include <functional>
#include <string>

#include <qcoro/qcorotask.h>

namespace vesk::foundation {

// The hook for errors nothing else handled (errors of detached asynchronous work included).
using UnhandledErrorHook =
    std::function<bool(std::exception_ptr error, const std::string& stackTrace)>;

void setUnhandledErrorHook(UnhandledErrorHook hook);
// Hands an error to the hook; without one, it is written to standard error.
void reportUnhandledError(std::exception_ptr error, const std::string& stackTrace = {});

// Runs a task nobody waits for; its failure goes to the unhandled-error hook instead of
// vanishing.
void runDetached(QCoro::Task<void> task);

}  // namespace vesk::foundation
