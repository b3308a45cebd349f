/*
 * Sends each log call to one process-wide printer under one set of options, both guarded by the
 * same mutex. log() filters by level, builds a record and prints it, while initLogging() replaces
 * printer and options together. Until a printer is installed, records of all levels go to the
 * console. Calling applyRuntimeLogLevel() after enableFileLogging() raises the minimum and keeps
 * the same open log file.
 */
#include "logging/logger.h"

#include <cxxabi.h>

#include <exception>
#include <mutex>

namespace vesk::foundation {
namespace {

struct LoggingState {
  std::mutex mutex;
  std::shared_ptr<LogPrinter> printer = std::make_shared<ConsoleLogPrinter>();
  LogOptions options;
  // Null until enableFileLogging() runs. initLogging() does not touch it, so
  // applyRuntimeLogLevel() goes back to this printer even if another was installed in between.
  std::shared_ptr<LogPrinter> appPrinter;
};

// Never destroyed: threads the process does not own (the interface toolkit's loader, the RPC
// library's pool) can still log while statics are torn down at exit.
LoggingState& state() {
  static auto* const instance = new LoggingState;
  return *instance;
}

}  // namespace

void Logger::log(LogLevel level, const std::string& message, std::optional<std::string> error,
                 std::optional<std::string> stackTrace) const {
  auto& s = state();
  std::shared_ptr<LogPrinter> printer;
  {
    // The copied pointer keeps the printer alive if initLogging() swaps it once the lock is
    // released. With the minimum at info (4), a debug record (2) is dropped before a record is
    // built.
    std::lock_guard lock(s.mutex);
    if (logLevelNumber(level) < logLevelNumber(s.options.minimumLevel)) return;
    printer = s.printer;
  }
  if (!printer) return;
  LogRecord record{level,
                   message,
                   name_,
                   std::chrono::system_clock::now(),
                   std::move(error),
                   std::move(stackTrace)};
  try {
    // Held while printing so that lines from different threads do not mix. The mutex is not
    // recursive, so a printer must not log from print().
    std::lock_guard lock(s.mutex);
    printer->print(record);
  } catch (...) {
    // A logging call never fails its caller.
  }
}

Logger namedLogger(std::string name) { return Logger(std::move(name)); }

std::string classNameOf(const std::type_info& type) {
  int status = 0;
  // The demangled text is allocated with malloc, hence std::free as the deleter. If demangling
  // fails, the raw type name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Drop namespaces of the class itself, not of template arguments.
  const auto templateStart = name.find('<');
  const auto head = name.substr(0, templateStart);
  // For "a::Box<b::Item>" the head is "a::Box", so the result is "Box<b::Item>".
  const auto lastScope = head.rfind("::");
  if (lastScope != std::string::npos) name = name.substr(lastScope + 2);
  return name;
}

void initLogging(std::shared_ptr<LogPrinter> printer, LogOptions options) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.printer = std::move(printer);
  s.options = options;
}

void enableFileLogging(const std::string& path) {
  auto file = std::make_shared<FileLogPrinter>(path);
  auto multi = std::make_shared<MultiLogPrinter>(
      std::make_shared<ConsoleLogPrinter>(),
      std::map<std::string, std::shared_ptr<LogPrinter>>{{"app", file}});
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.appPrinter = multi;
  }
  // Called after the block above has released the mutex, because initLogging() locks it again.
  initLogging(multi);
}

void applyRuntimeLogLevel() {
  std::shared_ptr<LogPrinter> printer;
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    printer = s.appPrinter ? s.appPrinter : s.printer;
  }
  initLogging(printer, LogOptions{.minimumLevel = LogLevel::info});
}

LogLevel currentMinimumLevel() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.options.minimumLevel;
}

}  // namespace vesk::foundation
