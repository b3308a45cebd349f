#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

namespace vesk::bench {

// Runs `bench` on the application's event loop and gives the program's exit status: what the
// bench returned, or 1 after its error was printed as "<name>: <error>".
int runOnEventLoop(const char* name, const std::function<QCoro::Task<int>()>& bench);

}  // namespace vesk::bench
