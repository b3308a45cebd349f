#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

class QTimer;

namespace vesk::updates {

// A one-shot timer loop for a background check: armed while enabled (while connected), it runs
// the check, which answers the delay until its next run. A check that fails waits `errorDelay`.
// Shared by the rule-set mirror check and the app update check. Everything runs on the UI thread.
class PeriodicCheckScheduler {
 public:
  // One check; the delay until the next one, or why it failed.
  using Check = std::function<QCoro::Task<std::expected<std::chrono::milliseconds, std::string>>()>;
  using FirstDelay = std::function<std::chrono::milliseconds()>;

  PeriodicCheckScheduler(Check check, FirstDelay firstDelay, std::chrono::milliseconds errorDelay,
                         std::function<void()> onDisable);
  ~PeriodicCheckScheduler();
  PeriodicCheckScheduler(const PeriodicCheckScheduler&) = delete;
  PeriodicCheckScheduler& operator=(const PeriodicCheckScheduler&) = delete;

  // Arms the loop with a fresh first delay, or stops it. The same value twice does nothing.
  void setEnabled(bool on);
  // Drops the pending run and calls `onDisable`; a check running now never arms another.
  // Leaves `enabled` as it is.
  void stop();
  // Replaces any pending run by one after `delay`.
  void schedule(std::chrono::milliseconds delay);

  bool enabled() const;
  bool hasPendingRun() const;
  bool checkRunning() const;
  // The delay of the pending run (for tests and logs); zero without one.
  std::chrono::milliseconds pendingDelay() const;

 private:
  struct State;
  static QCoro::Task<void> runScheduledCheck(std::shared_ptr<State> state);
  static void scheduleOn(const std::shared_ptr<State>& state, std::chrono::milliseconds delay);
  static void stopOn(State& state);

  std::shared_ptr<State> state_;
};

}  // namespace vesk::updates
