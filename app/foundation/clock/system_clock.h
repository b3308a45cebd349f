#pragma once

#include "clock/clock.h"

namespace vesk::foundation {

// The computer's clock and Qt's timers.
class SystemClock : public Clock {
 public:
  TimePoint now() const override;
  Subscription startTimer(std::chrono::milliseconds delay, std::function<void()> fire) override;
};

}  // namespace vesk::foundation
