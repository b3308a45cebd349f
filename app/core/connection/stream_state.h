#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "async/stream.h"
#include "async/stream_follower.h"
#include "async/wait_list.h"
#include "providers/providers.h"

namespace vesk::core {

// The build of an asynchronous notifier that follows a stream: the task gives the stream's first
// value (or throws its first error), and every later value or error replaces the state. The
// subscription ends with this build (a rebuild or the notifier's end). `onEach` sees every value
// first. A stream that ends without a value leaves the state loading.
template <class N, class T>
QCoro::Task<T> followIntoState(std::shared_ptr<N> notifier, foundation::Stream<T> stream,
                               std::function<void(N&, const T&)> onEach = {}) {
  struct First {
    std::optional<T> value;
    std::exception_ptr error;
    bool settled = false;
    bool abandoned = false;
    foundation::WaitList waiters;
  };
  auto first = std::make_shared<First>();
  std::weak_ptr<N> weak = notifier;
  auto subscription = std::make_shared<foundation::Subscription>(foundation::followStream<N, T>(
      weak, stream,
      {.onData =
           [first, onEach](N& self, const T& value) {
             if (onEach) onEach(self, value);
             if (first->settled) {
               self.setState(foundation::AsyncValue<T>::data(value));
               return;
             }
             first->value = value;
             first->waiters.wakeAll();
           },
       .onError =
           [first](N& self, std::exception_ptr error) {
             if (first->settled) {
               self.setState(foundation::AsyncValue<T>::failure(error));
               return;
             }
             first->error = error;
             first->waiters.wakeAll();
           }}));
  notifier->ref().onDispose([subscription, first] {
    subscription->cancel();
    first->abandoned = true;
    first->waiters.wakeAll();
  });
  notifier.reset();

  while (!first->value && !first->error && !first->abandoned) co_await first->waiters.wait();
  first->settled = true;
  if (first->error) std::rethrow_exception(first->error);
  if (!first->value) throw std::runtime_error("the stream was left before its first value");
  co_return std::move(*first->value);
}

}  // namespace vesk::core
