#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vesk::foundation {

class ElementBase;
class ProviderContainer;
class ProviderBase;
class ProviderSubscription;
template <class S>
class TypedProvider;
template <class N>
class NotifierProvider;
template <class N>
class AsyncNotifierProvider;
template <class T>
class AsyncValue;

// While open, the element it was taken from is never disposed automatically.
class KeepAliveLink {
 public:
  KeepAliveLink() = default;
  explicit KeepAliveLink(std::weak_ptr<ElementBase> element);
  KeepAliveLink(KeepAliveLink&& other) noexcept;
  KeepAliveLink& operator=(KeepAliveLink&& other) noexcept;
  KeepAliveLink(const KeepAliveLink&) = delete;
  KeepAliveLink& operator=(const KeepAliveLink&) = delete;
  ~KeepAliveLink() { close(); }
  void close();

 private:
  std::weak_ptr<ElementBase> element_;
};

// What a provider's create function, or a notifier, uses to reach other providers. `watch`
// rebuilds this provider when the watched one changes; `read` takes the current value only.
class Ref {
 public:
  explicit Ref(ElementBase& element) : element_(element) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

  template <class S>
  S watch(const TypedProvider<S>& provider);
  template <class S>
  S read(const TypedProvider<S>& provider);
  template <class S, class Fn>
  void listen(const TypedProvider<S>& provider, Fn listener, bool fireImmediately = false);

  template <class N>
  std::shared_ptr<N> readNotifier(const NotifierProvider<N>& provider);
  template <class N>
  std::shared_ptr<N> readNotifier(const AsyncNotifierProvider<N>& provider);

  // The value of an asynchronous provider once it has one; `watchFuture` also rebuilds this
  // provider when that one changes.
  template <class T>
  QCoro::Task<T> readFuture(const TypedProvider<AsyncValue<T>>& provider);
  template <class T>
  QCoro::Task<T> watchFuture(const TypedProvider<AsyncValue<T>>& provider);

  void invalidate(const ProviderBase& provider);
  void invalidateSelf();
  void onDispose(std::function<void()> fn);
  // The last listener left / a listener came back after that.
  void onCancel(std::function<void()> fn);
  void onResume(std::function<void()> fn);
  KeepAliveLink keepAlive();
  // Keeps the provider alive for `duration` after its last listener has gone.
  void keepAliveFor(std::chrono::milliseconds duration);

  ProviderContainer& container();
  ElementBase& element() { return element_; }
  bool mounted() const;

 private:
  ElementBase& element_;
};

}  // namespace vesk::foundation
