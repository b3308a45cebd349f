/*
 * Limits how often jobs start, measured from the last start and not from the job's end.
 */
#include "core/outbounds/call_throttle.h"

#include "async/unhandled_errors.h"

namespace vesk::core {

namespace {
constexpr std::chrono::microseconds kInterval{1'000'000};
}  // namespace

bool CallThrottle::call(const std::function<QCoro::Task<void>()>& job) {
  const auto now = now_();
  if (lastRun_ && now - *lastRun_ <= kInterval) return false;
  // Recorded before the job starts, so a job that fails or calls back in still counts.
  lastRun_ = now;
  foundation::runDetached(job());
  return true;
}

}  // namespace vesk::core
