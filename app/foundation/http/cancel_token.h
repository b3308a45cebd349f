#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include <qcoro/qcorotask.h>

#include "async/subscription.h"

namespace vesk::foundation {

// Cancels the requests it was given to. Copies share one state: cancelling any copy cancels them
// all. Used on the UI thread only.
class CancelToken {
 public:
  CancelToken();

  void cancel();
  bool isCancelled() const;

  // Runs `onCancel` when the token is cancelled, unless the subscription was dropped first. Does
  // nothing for a token that is already cancelled: check isCancelled as well.
  Subscription whenCancelled(std::function<void()> onCancel) const;

 private:
  struct State {
    bool cancelled = false;
    std::uint64_t nextId = 0;
    std::map<std::uint64_t, std::function<void()>> callbacks;
  };
  std::shared_ptr<State> state_;
};

// Waits `delay` on the event loop; false, at once, when the token is cancelled first.
QCoro::Task<bool> waitUnlessCancelled(std::chrono::milliseconds delay, CancelToken cancel);

}  // namespace vesk::foundation
