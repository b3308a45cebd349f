#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "logging/log_level.h"

namespace vesk::foundation {

struct LogRecord {
  LogLevel level = LogLevel::info;
  std::string message;
  std::string loggerName;
  std::chrono::system_clock::time_point time;
  std::optional<std::string> error;
  std::optional<std::string> stackTrace;
};

struct LogOptions {
  LogLevel minimumLevel = LogLevel::all;
  // No stack trace is captured on its own: a record carries one only when the caller passes it.
  LogLevel stackTraceLevel = LogLevel::off;
  int callerFrameDepth = 3;
  bool callerInfo = false;
};

// "14:03:07.125431" or "14:03:07.125": local time of day, microseconds only when not zero.
std::string logTimeText(std::chrono::system_clock::time_point time);

}  // namespace vesk::foundation
