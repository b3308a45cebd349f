#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "async/wait_list.h"

namespace vesk::updates {

namespace detail {

struct ChainStep {
  bool done = false;
  foundation::WaitList waiters;
};

// The tail of the one chain every rule-set store shares.
std::shared_ptr<ChainStep>& rulesetChainTail();

// Completes its step however the operation ends, so a failing one never blocks those after it.
class ChainStepCompletion {
 public:
  explicit ChainStepCompletion(std::shared_ptr<ChainStep> step) : step_(std::move(step)) {}
  ChainStepCompletion(const ChainStepCompletion&) = delete;
  ChainStepCompletion& operator=(const ChainStepCompletion&) = delete;
  ~ChainStepCompletion() {
    step_->done = true;
    step_->waiters.wakeAll();
  }

 private:
  std::shared_ptr<ChainStep> step_;
};

}  // namespace detail

// Runs `operation` after every operation handed in before it has finished, and gives its own
// result or error. One chain for the whole process: rule-set changes never interleave. An
// operation must not hand another one to the chain (it would wait on itself).
template <class T>
QCoro::Task<T> runRulesetStoreOperation(std::function<QCoro::Task<T>()> operation) {
  auto previous = detail::rulesetChainTail();
  auto mine = std::make_shared<detail::ChainStep>();
  detail::rulesetChainTail() = mine;
  detail::ChainStepCompletion completion(mine);
  while (!previous->done) co_await previous->waiters.wait();
  if constexpr (std::is_void_v<T>) {
    co_await operation();
  } else {
    T result = co_await operation();
    co_return result;
  }
}

}  // namespace vesk::updates
