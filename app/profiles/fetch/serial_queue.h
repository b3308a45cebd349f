#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "async/wait_list.h"
#include "http/cancel_token.h"

namespace vesk::profiles {

// Lets one task at a time through, in the order they came. A turn ends when its Turn goes.
class SerialQueue {
 public:
  class Turn {
   public:
    Turn() = default;
    explicit Turn(std::shared_ptr<SerialQueue> queue) : queue_(std::move(queue)) {}
    Turn(Turn&& other) noexcept = default;
    Turn& operator=(Turn&& other) noexcept;
    ~Turn() { release(); }
    explicit operator bool() const { return queue_ != nullptr; }

   private:
    void release();
    std::shared_ptr<SerialQueue> queue_;
  };

  // Waits for the turn; an empty Turn when `cancel` is cancelled first.
  static QCoro::Task<Turn> acquire(std::shared_ptr<SerialQueue> queue,
                                   foundation::CancelToken cancel);

 private:
  bool busy_ = false;
  foundation::WaitList waiters_;
};

}  // namespace vesk::profiles
