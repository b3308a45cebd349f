#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "async/subscription.h"
#include "async/wait_list.h"
#include "clock/clock.h"
#include "http/cancel_token.h"

namespace vesk::foundation {

struct PeriodicTaskSettings {
  // Names the runner in its log lines.
  std::string name;
  // From the end of one run to the start of the next.
  std::chrono::milliseconds interval{0};
  // How long the runner waits for a run before it counts it as failed.
  std::chrono::milliseconds timeout{0};
  // After a failed run, the next one starts no sooner than this after the failed one began.
  std::chrono::milliseconds minimumCycle{0};
  // The runner never sleeps longer than this before it looks at the time again.
  std::chrono::milliseconds longestSleep{std::chrono::hours(3)};
};

// One run of the task; it should stop early once the token is cancelled.
using PeriodicTask = std::function<QCoro::Task<void>(CancelToken cancel)>;

// Runs a task over and over on a clock: soon after the start, then `interval` after each run has
// ended. It waits for one run at a time, for at most `timeout`: a run that throws or takes longer
// is logged as failed and the loop goes on. A run it stopped waiting for is cancelled, and the next
// run starts only once it has ended, so two runs never overlap.
class PeriodicTaskRunner : public std::enable_shared_from_this<PeriodicTaskRunner> {
 public:
  static std::shared_ptr<PeriodicTaskRunner> create(std::shared_ptr<Clock> clock,
                                                    PeriodicTaskSettings settings,
                                                    PeriodicTask task);
  PeriodicTaskRunner(std::shared_ptr<Clock> clock, PeriodicTaskSettings settings,
                     PeriodicTask task);
  PeriodicTaskRunner(const PeriodicTaskRunner&) = delete;
  PeriodicTaskRunner& operator=(const PeriodicTaskRunner&) = delete;

  // Starts the loop; the first run comes as soon as the event loop gets to it.
  void start();
  // Runs the task now and completes when that run has ended. Does nothing (and completes at once)
  // while the runner waits for a run, or once it has stopped. Runs also when the loop was never
  // started, without starting it.
  QCoro::Task<void> trigger();
  // Ends the loop: no run starts any more; a run under way is cancelled and waited for.
  QCoro::Task<void> stop();

  bool started() const { return started_; }
  bool stopped() const { return stopped_; }
  // A run has begun, has not ended, and is waited for.
  bool waitingForRun() const;

 private:
  struct Run {
    CancelToken cancel;
    TimePoint began;
    bool waited = true;
    bool ended = false;
    WaitList done;
  };

  // Starts a run unless one is waited for; waits for a run that is no longer waited for to end
  // first.
  QCoro::Task<void> runOnce();
  void runTimedOut(const std::shared_ptr<Run>& run);
  // The loop's next run, at `due` or soon after.
  void scheduleAt(TimePoint due);
  void wake();

  std::shared_ptr<Clock> clock_;
  PeriodicTaskSettings settings_;
  PeriodicTask task_;
  bool started_ = false;
  bool stopped_ = false;
  TimePoint due_;
  Subscription nextTimer_;
  Subscription timeoutTimer_;
  std::shared_ptr<Run> current_;
};

}  // namespace vesk::foundation
