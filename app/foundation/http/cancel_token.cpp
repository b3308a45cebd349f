#include "http/cancel_token.h"

namespace vesk::foundation {

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

void CancelToken::cancel() {
  if (state_->cancelled) return;
  state_->cancelled = true;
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

}  // namespace vesk::foundation
