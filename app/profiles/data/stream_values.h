#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <qcoro/qcorotask.h>

#include "async/stream.h"
#include "async/wait_list.h"

namespace vesk::profiles {

// Like Stream::map, except that an error thrown by `mapper` reaches the listener as an error of
// the stream instead of escaping into the source that delivered the value.
template <class T, class Fn>
auto mapOrFail(const foundation::Stream<T>& source, Fn mapper)
    -> foundation::Stream<std::invoke_result_t<Fn, const T&>> {
  using U = std::invoke_result_t<Fn, const T&>;
  return foundation::Stream<U>(
      [source, mapper](foundation::StreamHandlers<U> out) -> foundation::Subscription {
        auto onData = out.onData;
        auto onError = out.onError;
        return source.listen(
            [onData, onError, mapper](const T& value) {
              std::optional<U> mapped;
              try {
                mapped.emplace(mapper(value));
              } catch (...) {
                if (onError) onError(std::current_exception());
                return;
              }
              if (onData) onData(*mapped);
            },
            onError, out.onDone);
      });
}

// The first value a stream delivers; its first error is thrown, as is an end without a value.
template <class T>
QCoro::Task<T> firstValueOf(foundation::Stream<T> stream) {
  struct State {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    foundation::WaitList waiters;
    void finish() {
      done = true;
      waiters.wakeAll();
    }
  };
  auto state = std::make_shared<State>();
  auto subscription = stream.listen(
      [state](const T& value) {
        if (state->done) return;
        state->value.emplace(value);
        state->finish();
      },
      [state](std::exception_ptr error) {
        if (state->done) return;
        state->error = error;
        state->finish();
      },
      [state] {
        if (state->done) return;
        state->error = std::make_exception_ptr(std::runtime_error("the stream ended empty"));
        state->finish();
      });
  while (!state->done) co_await state->waiters.wait();
  subscription.cancel();
  if (state->error) std::rethrow_exception(state->error);
  T value = std::move(*state->value);
  co_return value;
}

}  // namespace vesk::profiles
