#include "clock/system_clock.h"

#include <algorithm>
#include <limits>
#include <memory>

#include <QTimer>

namespace vesk::foundation {

TimePoint SystemClock::now() const {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

Subscription SystemClock::startTimer(std::chrono::milliseconds delay, std::function<void()> fire) {
  // QTimer counts in int milliseconds: about 24 days at most.
  const auto longest = std::chrono::milliseconds(std::numeric_limits<int>::max());
  // The owner may drop the timer from inside its own timeout: it is deleted from the event loop.
  std::shared_ptr<QTimer> timer(new QTimer, [](QTimer* done) {
    done->stop();
    done->deleteLater();
  });
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer.get(), &QTimer::timeout, [fire = std::move(fire)] { fire(); });
  timer->start(std::clamp(delay, std::chrono::milliseconds(0), longest));
  return Subscription([timer] { timer->stop(); });
}

}  // namespace vesk::foundation
