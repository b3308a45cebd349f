#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vesk::core {

// Runs a job at most once a second: a call within 1 second (inclusive) of the last run is
// dropped. The job is started and not waited for; its failure goes to the unhandled-error hook.
class CallThrottle {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit CallThrottle(Clock now = [] { return std::chrono::steady_clock::now(); })
      : now_(std::move(now)) {}

  // Whether the job was started.
  bool call(const std::function<QCoro::Task<void>()>& job);

 private:
  Clock now_;
  std::optional<std::chrono::steady_clock::time_point> lastRun_;
};

}  // namespace vesk::core
