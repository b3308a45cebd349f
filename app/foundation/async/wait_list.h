#pragma once

#include <coroutine>
#include <vector>

namespace vesk::foundation {

// Coroutines suspended until something happens. `wakeAll` resumes them from the event loop, never
// inside the caller, so a waiter cannot re-enter the code that woke it.
class WaitList {
 public:
  WaitList() = default;
  WaitList(const WaitList&) = delete;
  WaitList& operator=(const WaitList&) = delete;

  struct Awaiter {
    WaitList& list;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { list.handles_.push_back(handle); }
    void await_resume() const noexcept {}
  };

  // `co_await list.wait()` suspends until the next `wakeAll`.
  Awaiter wait() { return Awaiter{*this}; }
  void wakeAll();
  bool empty() const { return handles_.empty(); }

 private:
  std::vector<std::coroutine_handle<>> handles_;
};

// Resumes a coroutine from the event loop of the UI thread.
void resumeLater(std::coroutine_handle<> handle);

}  // namespace vesk::foundation
