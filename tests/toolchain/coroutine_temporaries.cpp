// Temporaries of a co_await expression must be destroyed exactly once. g++ 12 destroys a
// capturing lambda, or a braced aggregate, handed by value to a coroutine inside co_await twice
// (a double free with a std::string inside). The native tree is built with clang for this reason;
// this program shows whether a compiler still does it. It uses no library, so any compiler can
// build it on its own (see tests/toolchain/CMakeLists.txt).

#include <coroutine>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace {

int live = 0;

struct Counted {
  int value = 7;
  Counted() { ++live; }
  Counted(const Counted& other) : value(other.value) { ++live; }
  Counted(Counted&& other) noexcept : value(other.value) { ++live; }
  ~Counted() { --live; }
};

// The least task that runs when awaited and resumes its awaiter when done.
template <class T>
class Task {
 public:
  struct promise_type {
    std::coroutine_handle<> awaiter;
    std::optional<T> value;

    Task get_return_object() {
      return Task(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
      struct ResumeAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> done) noexcept {
          auto next = done.promise().awaiter;
          return next ? next : std::noop_coroutine();
        }
        void await_resume() noexcept {}
      };
      return ResumeAwaiter{};
    }
    template <class U>
    void return_value(U&& result) {
      value.emplace(std::forward<U>(result));
    }
    void unhandled_exception() { std::terminate(); }
  };

  explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  Task& operator=(Task&&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiter) noexcept {
    handle_.promise().awaiter = awaiter;
    return handle_;
  }
  T await_resume() { return std::move(*handle_.promise().value); }

  // Runs a task nobody awaits to its end; its result.
  T runToEnd() {
    handle_.resume();
    return *handle_.promise().value;
  }

 private:
  std::coroutine_handle<promise_type> handle_;
};

template <class Fn>
Task<int> callInCoroutine(Fn fn) {
  co_return fn();
}

struct Aggregate {
  Counted counted;
  std::string text;
};

Task<int> takeAggregate(Aggregate aggregate) { co_return aggregate.counted.value; }

Task<int> capturingLambda() {
  const int value = co_await callInCoroutine([counted = Counted{}] { return counted.value; });
  co_return value;
}

Task<int> bracedAggregate() {
  const int value =
      co_await takeAggregate(Aggregate{Counted{}, "a text too long for a small buffer"});
  co_return value;
}

struct Case {
  const char* name;
  Task<int> (*make)();
};

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const Case cases[] = {{"capturing lambda handed to a coroutine", capturingLambda},
                        {"braced aggregate handed to a coroutine", bracedAggregate}};
  int failures = 0;
  for (const auto& c : cases) {
    live = 0;
    int result = 0;
    {
      auto task = c.make();
      result = task.runToEnd();
    }
    const bool sound = live == 0 && result == 7;
    std::printf("%s: %s (objects left alive: %d)\n", c.name, sound ? "ok" : "MISCOMPILED", live);
    if (!sound) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
