#pragma once

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

#include "async/error_text.h"
#include "logging/log_printer.h"
#include "logging/log_record.h"

namespace vesk::foundation {

// A named logger. Every logger shares one printer and one set of options; a logging call never
// fails its caller.
class Logger {
 public:
  explicit Logger(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  void log(LogLevel level, const std::string& message,
           std::optional<std::string> error = std::nullopt,
           std::optional<std::string> stackTrace = std::nullopt) const;
  void debug(const std::string& message, std::optional<std::string> error = std::nullopt,
             std::optional<std::string> stackTrace = std::nullopt) const {
    log(LogLevel::debug, message, std::move(error), std::move(stackTrace));
  }
  void info(const std::string& message, std::optional<std::string> error = std::nullopt,
            std::optional<std::string> stackTrace = std::nullopt) const {
    log(LogLevel::info, message, std::move(error), std::move(stackTrace));
  }
  void warning(const std::string& message, std::optional<std::string> error = std::nullopt,
               std::optional<std::string> stackTrace = std::nullopt) const {
    log(LogLevel::warning, message, std::move(error), std::move(stackTrace));
  }
  void error(const std::string& message, std::optional<std::string> error = std::nullopt,
             std::optional<std::string> stackTrace = std::nullopt) const {
    log(LogLevel::error, message, std::move(error), std::move(stackTrace));
  }

 private:
  std::string name_;
};

Logger namedLogger(std::string name);

// The class name of a type without its namespaces ("vesk::core::CoreService" gives "CoreService").
std::string classNameOf(const std::type_info& type);

// The logger named after an object's class.
template <class T>
Logger loggerFor(const T& object) {
  return Logger(classNameOf(typeid(object)));
}
template <class T>
Logger loggerFor() {
  return Logger(classNameOf(typeid(T)));
}

// Makes `printer` the one printer, with `options` (the defaults: everything from All up).
void initLogging(std::shared_ptr<LogPrinter> printer, LogOptions options = {});
// Console and the app log file at `path`, level All; the printer is kept for the level switch.
void enableFileLogging(const std::string& path);
// From now on only Info and above, on the printer kept by enableFileLogging.
void applyRuntimeLogLevel();
// The level records must reach now.
LogLevel currentMinimumLevel();

}  // namespace vesk::foundation
