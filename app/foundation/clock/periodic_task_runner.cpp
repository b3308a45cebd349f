/*
 * Drives a repeating task through a chain of one-shot clock timers: `wake` starts a run once it is
 * due, and `runOnce`, or `runTimedOut` for a run that takes too long, schedules the next. A `Run`
 * holds the state the two share: `waited` tells whether the loop still depends on that run,
 * `ended` whether its task has finished. Timer callbacks refer to the runner weakly, so a pending
 * timer does not keep it alive, while its coroutines hold it until they finish.
 */
#include "clock/periodic_task_runner.h"

#include <algorithm>

#include <QCoreApplication>
#include <QMetaObject>

#include "async/error_text.h"
#include "async/unhandled_errors.h"
#include "logging/logger.h"

namespace vesk::foundation {
namespace {

Logger runnerLogger() { return loggerFor<PeriodicTaskRunner>(); }

}  // namespace

// The runner must be owned by a `shared_ptr`: `shared_from_this` throws without one, and the weak
// references in the callbacks would be empty.
std::shared_ptr<PeriodicTaskRunner> PeriodicTaskRunner::create(std::shared_ptr<Clock> clock,
                                                               PeriodicTaskSettings settings,
                                                               PeriodicTask task) {
  return std::make_shared<PeriodicTaskRunner>(std::move(clock), std::move(settings),
                                              std::move(task));
}

PeriodicTaskRunner::PeriodicTaskRunner(std::shared_ptr<Clock> clock, PeriodicTaskSettings settings,
                                       PeriodicTask task)
    : clock_(std::move(clock)), settings_(std::move(settings)), task_(std::move(task)) {}

bool PeriodicTaskRunner::waitingForRun() const {
  return current_ && current_->waited && !current_->ended;
}

void PeriodicTaskRunner::start() {
  if (started_ || stopped_) return;
  started_ = true;
  due_ = clock_->now();
  // The first run comes from the event loop, whatever the clock.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->wake();
      },
      Qt::QueuedConnection);
}

QCoro::Task<void> PeriodicTaskRunner::trigger() {
  if (stopped_) co_return;
  auto self = shared_from_this();
  co_await runOnce();
}

QCoro::Task<void> PeriodicTaskRunner::stop() {
  auto self = shared_from_this();
  // Set before any suspension, so a `runOnce` still waiting for an earlier run sees it on resuming
  // and starts nothing.
  stopped_ = true;
  nextTimer_.cancel();
  timeoutTimer_.cancel();
  if (auto run = current_; run && !run->ended) {
    run->cancel.cancel();
    while (!run->ended) co_await run->done.wait();
  }
}

void PeriodicTaskRunner::scheduleAt(TimePoint due) {
  if (!started_ || stopped_) return;
  due_ = due;
  // The timer may fire before `due`, as the wait is rounded down and capped; `wake` then sleeps
  // again. With a cap of 3 hours, a run due in 5 hours takes a sleep of 3 and one of 2.
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - clock_->now());
  nextTimer_ =
      clock_->startTimer(std::clamp(wait, std::chrono::milliseconds(0), settings_.longestSleep),
                         [weak = weak_from_this()] {
                           if (auto self = weak.lock()) self->wake();
                         });
}

void PeriodicTaskRunner::wake() {
  if (stopped_) return;
  if (clock_->now() < due_) {
    scheduleAt(due_);
    return;
  }
  runDetached(runOnce());
}

QCoro::Task<void> PeriodicTaskRunner::runOnce() {
  auto self = shared_from_this();
  // A run the runner gave up on is cancelled, and the next begins once it has ended.
  while (current_ && !current_->ended) {
    if (current_->waited) co_return;
    auto previous = current_;
    previous->cancel.cancel();
    // The loop then tests `current_` afresh, since another caller that resumed earlier may have
    // begun a new run.
    co_await previous->done.wait();
  }
  if (stopped_) co_return;

  // A triggered run replaces the scheduled one; the next is scheduled from this run's outcome.
  nextTimer_.cancel();
  auto run = std::make_shared<Run>();
  run->began = clock_->now();
  current_ = run;
  timeoutTimer_ = clock_->startTimer(settings_.timeout, [weak = weak_from_this(), run] {
    if (auto owner = weak.lock()) owner->runTimedOut(run);
  });

  bool failed = false;
  try {
    co_await task_(run->cancel);
  } catch (...) {
    failed = true;
    // A run that timed out has already been logged as failed.
    if (run->waited)
      runnerLogger().warning("[" + settings_.name + "] run failed",
                             errorText(std::current_exception()));
  }
  run->ended = true;
  // After a time-out, `runTimedOut` has already scheduled the next run, so a late end must not do
  // it again.
  if (run->waited) {
    run->waited = false;
    timeoutTimer_.cancel();
    // With both settings at 60 s, a run that succeeds after 10 s is followed by one 60 s later, a
    // run that fails after 10 s by one 50 s later. A failure later than `minimumCycle` gives a
    // time in the past, and so an immediate start.
    scheduleAt(failed ? run->began + settings_.minimumCycle : clock_->now() + settings_.interval);
  }
  run->done.wakeAll();
}

void PeriodicTaskRunner::runTimedOut(const std::shared_ptr<Run>& run) {
  if (run->ended || !run->waited) return;
  run->waited = false;
  runnerLogger().warning("[" + settings_.name +
                         "] run did not end within its time-out; cancelling it");
  run->cancel.cancel();
  // If the cancelled run is still going by then, `runOnce` waits for its end before starting
  // another.
  scheduleAt(run->began + settings_.minimumCycle);
}

}  // namespace vesk::foundation
