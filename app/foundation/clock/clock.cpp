/*
 * Builds awaitable delays from a clock's callback timers: the timer, or a cancellation, ends a
 * shared `Sleep`, whose wait list then resumes the coroutine.
 */
#include "clock/clock.h"

#include <memory>

#include "async/wait_list.h"

namespace vesk::foundation {
namespace {

struct Sleep {
  bool over = false;
  WaitList waiters;

  void end() {
    over = true;
    waiters.wakeAll();
  }
};

}  // namespace

QCoro::Task<void> sleepFor(Clock& clock, std::chrono::milliseconds delay) {
  auto sleep = std::make_shared<Sleep>();
  // The subscription must live in the coroutine until the wait is over, since dropping it cancels
  // the timer.
  auto timer = clock.startTimer(delay, [sleep] { sleep->end(); });
  while (!sleep->over) co_await sleep->waiters.wait();
}

QCoro::Task<bool> sleepUnlessCancelled(Clock& clock, std::chrono::milliseconds delay,
                                       CancelToken cancel) {
  if (cancel.isCancelled()) co_return false;
  auto sleep = std::make_shared<Sleep>();
  auto timer = clock.startTimer(delay, [sleep] { sleep->end(); });
  auto cancelled = cancel.whenCancelled([sleep] { sleep->end(); });
  while (!sleep->over) co_await sleep->waiters.wait();
  // The token decides, not the callback that came first: a cancellation between the timer firing
  // and the queued resumption still gives false.
  co_return !cancel.isCancelled();
}

}  // namespace vesk::foundation
