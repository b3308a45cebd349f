/*
 * Limits log lines about refused calls: within a period of the last line a refusal only raises
 * held_, and the next one after it writes the total, all under the mutex.
 */
#include "refusal_log.h"

#include <string>

namespace vesk::standin_core {

RefusalLog::RefusalLog(CoreLog& log, std::chrono::seconds period) : log_(log), period_(period) {}

RefusalLog::~RefusalLog() {
  std::lock_guard lock(mutex_);
  writeCount();
}

void RefusalLog::refused(std::string_view method) {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (written_ && now - lastLine_ < period_) {
    ++held_;
    return;
  }
  if (held_ > 0) {
    // Includes the present call, whose method is not logged.
    ++held_;
    writeCount();
  } else {
    log_.warning("refused " + std::string(method) + ": missing or wrong token");
  }
  written_ = true;
  lastLine_ = now;
}

void RefusalLog::writeCount() {
  if (held_ == 0) return;
  log_.warning("refused [" + std::to_string(held_) + "] more calls: missing or wrong token");
  held_ = 0;
}

}  // namespace vesk::standin_core
