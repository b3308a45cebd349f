#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "clock/clock.h"

namespace vesk::foundation {

// A clock that stands still until it is moved: tests drive hours of timers in no time.
class ManualClock : public Clock {
 public:
  explicit ManualClock(TimePoint start);

  TimePoint now() const override { return state_->now; }
  Subscription startTimer(std::chrono::milliseconds delay, std::function<void()> fire) override;

  // Moves the time forward by `step`, firing each timer that falls due on the way at its own
  // time, earliest first (timers started by a firing one included).
  void advance(std::chrono::microseconds step);
  // Moves the time to `time`: forward as `advance` does, backward without firing anything (a
  // clock that was set back).
  void setNow(TimePoint time);
  // The deadline of the earliest timer that has not fired, if any.
  std::optional<TimePoint> nextDeadline() const;
  std::size_t pendingTimers() const { return state_->timers.size(); }

 private:
  using Key = std::pair<TimePoint, std::uint64_t>;
  // Shared with the timers' subscriptions, which may outlive the clock.
  struct State {
    TimePoint now;
    std::uint64_t nextId = 0;
    std::map<Key, std::shared_ptr<std::function<void()>>> timers;
  };

  std::shared_ptr<State> state_;
};

}  // namespace vesk::foundation
