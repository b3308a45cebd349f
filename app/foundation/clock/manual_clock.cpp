/*
 * Keeps pending timers in a map sorted by deadline and fires them from `advance`, inside the
 * caller, while the time moves from deadline to deadline.
 */
#include "clock/manual_clock.h"

#include <algorithm>

namespace vesk::foundation {

ManualClock::ManualClock(TimePoint start) : state_(std::make_shared<State>(State{.now = start})) {}

Subscription ManualClock::startTimer(std::chrono::milliseconds delay, std::function<void()> fire) {
  // The id keeps keys distinct, so timers due at the same moment fire in the order they were
  // started.
  const Key key{state_->now + std::max(delay, std::chrono::milliseconds(0)), state_->nextId++};
  state_->timers.emplace(key, std::make_shared<std::function<void()>>(std::move(fire)));
  return Subscription([weak = std::weak_ptr<State>(state_), key] {
    if (auto state = weak.lock()) state->timers.erase(key);
  });
}

// With timers due 10 ms and 20 ms from now, a step of 15 ms fires the first at 10 ms and ends at
// 15 ms.
void ManualClock::advance(std::chrono::microseconds step) {
  auto& timers = state_->timers;
  const auto target = state_->now + std::max(step, std::chrono::microseconds(0));
  while (!timers.empty() && timers.begin()->first.first <= target) {
    const auto due = timers.begin();
    state_->now = std::max(state_->now, due->first.first);
    // Taken out of the map before it runs, so the callback may freely start or cancel timers.
    const auto fire = due->second;
    timers.erase(due);
    (*fire)();
  }
  state_->now = target;
}

void ManualClock::setNow(TimePoint time) {
  if (time > state_->now)
    advance(time - state_->now);
  else
    state_->now = time;
}

std::optional<TimePoint> ManualClock::nextDeadline() const {
  if (state_->timers.empty()) return std::nullopt;
  return state_->timers.begin()->first.first;
}

}  // namespace vesk::foundation
