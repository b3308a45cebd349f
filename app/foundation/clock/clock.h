#pragma once

#include <chrono>
#include <functional>

#include <qcoro/qcorotask.h>

#include "async/subscription.h"
#include "http/cancel_token.h"

namespace vesk::foundation {

// A moment in UTC to the microsecond.
using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

// Where the app takes the current time and its one-shot timers from, so that code that waits
// minutes or hours can be driven by hand.
class Clock {
 public:
  virtual ~Clock() = default;

  virtual TimePoint now() const = 0;
  // Calls `fire` once on the UI thread after `delay` (0 or less: as soon as possible). Dropping
  // or cancelling the subscription first means it is never called.
  virtual Subscription startTimer(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
};

// Waits `delay` on `clock`.
QCoro::Task<void> sleepFor(Clock& clock, std::chrono::milliseconds delay);
// Waits `delay` on `clock`; false, at once, when `cancel` is cancelled first.
QCoro::Task<bool> sleepUnlessCancelled(Clock& clock, std::chrono::milliseconds delay,
                                       CancelToken cancel);

}  // namespace vesk::foundation
