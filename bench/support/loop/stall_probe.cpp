/*
 * Measures stalls of the event loop by comparing when each timer tick arrives with when it was
 * due.
 */
#include "support/loop/stall_probe.h"

namespace vesk::bench {

namespace {
constexpr int kTickMs = 16;
}  // namespace

StallProbe::StallProbe() {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kTickMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
    const double late = now - expectedMs_;
    if (late > kTickMs) ++figures_.over16;
    if (late > figures_.worstMs) {
      figures_.worstMs = late;
      figures_.worstAtMs = now;
    }
    // Counted from the actual tick, so one stall isn't charged twice: due at 16 and come at 50, a
    // tick is 34 ms late and the next is due at 66.
    expectedMs_ = now + kTickMs;
  });
}

void StallProbe::start() {
  figures_ = {};
  expectedMs_ = kTickMs;
  clock_.start();
  timer_.start();
}

StallFigures StallProbe::stop() {
  timer_.stop();
  return figures_;
}

}  // namespace vesk::bench
