#include "updates/periodic_check_scheduler.h"

#include <QTimer>

#include "async/unhandled_errors.h"

namespace vesk::updates {

struct PeriodicCheckScheduler::State {
  Check check;
  FirstDelay firstDelay;
  std::chrono::milliseconds errorDelay;
  std::function<void()> onDisable;
  std::unique_ptr<QTimer> timer;
  std::chrono::milliseconds timerDelay{0};
  bool enabled = false;
  bool running = false;
  // Grows at every stop: a check that began before it does not arm the next run.
  std::uint64_t stops = 0;
};

PeriodicCheckScheduler::PeriodicCheckScheduler(Check check, FirstDelay firstDelay,
                                               std::chrono::milliseconds errorDelay,
                                               std::function<void()> onDisable)
    : state_(std::make_shared<State>()) {
  state_->check = std::move(check);
  state_->firstDelay = std::move(firstDelay);
  state_->errorDelay = errorDelay;
  state_->onDisable = std::move(onDisable);
}

PeriodicCheckScheduler::~PeriodicCheckScheduler() {
  // A check still running keeps the state; it must not arm anything once its owner is gone.
  state_->timer.reset();
  state_->enabled = false;
  ++state_->stops;
}

void PeriodicCheckScheduler::setEnabled(bool on) {
  if (on == state_->enabled) return;
  state_->enabled = on;
  if (on) {
    scheduleOn(state_, state_->firstDelay());
  } else {
    stopOn(*state_);
  }
}

void PeriodicCheckScheduler::stop() { stopOn(*state_); }

void PeriodicCheckScheduler::schedule(std::chrono::milliseconds delay) {
  scheduleOn(state_, delay);
}

bool PeriodicCheckScheduler::enabled() const { return state_->enabled; }
bool PeriodicCheckScheduler::hasPendingRun() const { return state_->timer != nullptr; }
bool PeriodicCheckScheduler::checkRunning() const { return state_->running; }
std::chrono::milliseconds PeriodicCheckScheduler::pendingDelay() const {
  return state_->timer ? state_->timerDelay : std::chrono::milliseconds(0);
}

void PeriodicCheckScheduler::stopOn(State& state) {
  state.timer.reset();
  ++state.stops;
  if (state.onDisable) state.onDisable();
}

void PeriodicCheckScheduler::scheduleOn(const std::shared_ptr<State>& state,
                                        std::chrono::milliseconds delay) {
  auto timer = std::make_unique<QTimer>();
  timer->setSingleShot(true);
  std::weak_ptr<State> weak = state;
  QObject::connect(timer.get(), &QTimer::timeout, [weak] {
    if (auto live = weak.lock()) foundation::runDetached(runScheduledCheck(live));
  });
  timer->start(delay);
  state->timer = std::move(timer);
  state->timerDelay = delay;
}

QCoro::Task<void> PeriodicCheckScheduler::runScheduledCheck(std::shared_ptr<State> state) {
  // The timer that fired is this run; it goes once the run has begun.
  if (state->timer) state->timer.release()->deleteLater();
  if (!state->enabled) co_return;
  const auto stopsAtStart = state->stops;
  state->running = true;
  std::chrono::milliseconds next = state->errorDelay;
  try {
    auto answer = co_await state->check();
    if (answer) next = *answer;
  } catch (...) {
    // A check that throws waits the error delay like one that fails.
  }
  state->running = false;
  // A stop during the check ends the loop; a re-enable during it has armed its own first run.
  if (state->enabled && !state->timer && state->stops == stopsAtStart) scheduleOn(state, next);
}

}  // namespace vesk::updates
