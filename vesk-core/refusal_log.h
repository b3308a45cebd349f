#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "core_log.h"

namespace vesk::standin_core {

// Logs the calls refused for their token without letting a flood of them fill the logs: the
// first refusal is written in full, later ones are counted, and the count is written at most once
// a period (with the next refusal after it, and when the log goes away).
class RefusalLog {
 public:
  explicit RefusalLog(CoreLog& log, std::chrono::seconds period = std::chrono::minutes(1));
  ~RefusalLog();
  RefusalLog(const RefusalLog&) = delete;
  RefusalLog& operator=(const RefusalLog&) = delete;

  void refused(std::string_view method);

 private:
  void writeCount();

  CoreLog& log_;
  const std::chrono::seconds period_;
  std::mutex mutex_;
  bool written_ = false;
  std::chrono::steady_clock::time_point lastLine_;
  std::uint64_t held_ = 0;  // refusals since the last line
};

}  // namespace vesk::standin_core
