/*
 * Grants turns through a busy flag and a move-only token that gives the turn back on destruction.
 */
#include "profiles/fetch/serial_queue.h"

namespace vesk::profiles {

SerialQueue::Turn& SerialQueue::Turn::operator=(Turn&& other) noexcept {
  if (this != &other) {
    release();
    queue_ = std::move(other.queue_);
  }
  return *this;
}

void SerialQueue::Turn::release() {
  if (!queue_) return;
  // Cleared before the wake-up, because woken waiters test it again.
  queue_->busy_ = false;
  queue_->waiters_.wakeAll();
  queue_.reset();
}

QCoro::Task<SerialQueue::Turn> SerialQueue::acquire(std::shared_ptr<SerialQueue> queue,
                                                    foundation::CancelToken cancel) {
  // Lets a cancelled waiter leave the loop; the others re-check and wait on.
  auto wake = cancel.whenCancelled([queue] { queue->waiters_.wakeAll(); });
  while (queue->busy_ && !cancel.isCancelled()) co_await queue->waiters_.wait();
  if (cancel.isCancelled()) co_return Turn();
  queue->busy_ = true;
  co_return Turn(queue);
}

}  // namespace vesk::profiles
