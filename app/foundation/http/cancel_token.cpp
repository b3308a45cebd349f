/*
 * Implements cancellation as a shared flag with a list of callbacks, and a delay that such a token
 * can cut short. The delay uses the token's callback only to wake up; the flag decides the result.
 */
#include "http/cancel_token.h"

#include <QTimer>

#include "async/wait_list.h"

namespace vesk::foundation {

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

void CancelToken::cancel() {
  if (state_->cancelled) return;
  // Set before the callbacks run, so they see the token as cancelled and a nested cancel() returns
  // at once.
  state_->cancelled = true;
  // Moved out first, so a callback that drops a subscription does not change the map being walked.
  auto callbacks = std::move(state_->callbacks);
  state_->callbacks.clear();
  for (auto& [id, callback] : callbacks) callback();
}

bool CancelToken::isCancelled() const { return state_->cancelled; }

Subscription CancelToken::whenCancelled(std::function<void()> onCancel) const {
  if (state_->cancelled) return {};
  const auto id = state_->nextId++;
  state_->callbacks.emplace(id, std::move(onCancel));
  std::weak_ptr<State> weak = state_;
  return Subscription([weak, id] {
    if (auto state = weak.lock()) state->callbacks.erase(id);
  });
}

QCoro::Task<bool> waitUnlessCancelled(std::chrono::milliseconds delay, CancelToken cancel) {
  if (cancel.isCancelled()) co_return false;
  struct State {
    WaitList waiters;
    bool elapsed = false;
  };
  auto state = std::make_shared<State>();
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, [state] {
    state->elapsed = true;
    state->waiters.wakeAll();
  });
  auto subscription = cancel.whenCancelled([state] { state->waiters.wakeAll(); });
  timer.start(delay);
  while (!state->elapsed && !cancel.isCancelled()) co_await state->waiters.wait();
  // A token cancelled by the time the wait resumes gives false even if the delay has elapsed.
  co_return !cancel.isCancelled();
}

}  // namespace vesk::foundation
