#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include <QObject>
#include <QPointer>

#include "providers/async_value.h"
#include "providers/element.h"
#include "providers/ref.h"

namespace vesk::foundation {

// A listener's handle: while it is open the provider stays alive and the listener is called with
// each new state. Closing it (or dropping it) stops both.
class ProviderSubscription {
 public:
  ProviderSubscription() = default;
  ProviderSubscription(std::weak_ptr<ElementBase> element, std::uint64_t id)
      : element_(std::move(element)), id_(id) {}
  ProviderSubscription(ProviderSubscription&& other) noexcept;
  ProviderSubscription& operator=(ProviderSubscription&& other) noexcept;
  ProviderSubscription(const ProviderSubscription&) = delete;
  ProviderSubscription& operator=(const ProviderSubscription&) = delete;
  ~ProviderSubscription() { close(); }

  void close();

 private:
  std::weak_ptr<ElementBase> element_;
  std::uint64_t id_ = 0;
};

// Owns the values of providers. A child container shares every value of its parent except those
// it overrides itself.
class ProviderContainer {
 public:
  explicit ProviderContainer(std::vector<Override> overrides = {},
                             ProviderContainer* parent = nullptr);
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;
  ~ProviderContainer();

  ProviderContainer* parent() const { return parent_; }

  template <class S>
  S read(const TypedProvider<S>& provider) {
    return typedElement(provider)->state();
  }

  // Calls `listener(previous, next)` with each new state; `previous` is null for the first.
  template <class S, class Fn>
  [[nodiscard]] ProviderSubscription listen(const TypedProvider<S>& provider, Fn listener,
                                            bool fireImmediately = false) {
    auto element = typedElement(provider);
    auto fn = [listener = std::move(listener)](const void* previous, const void* next) mutable {
      if (next) listener(static_cast<const S*>(previous), *static_cast<const S*>(next));
    };
    auto id = element->addListener(fn);
    ProviderSubscription subscription(element, id);
    element->ensureBuilt();
    if (fireImmediately && element->currentState()) fn(nullptr, &*element->currentState());
    return subscription;
  }

  template <class N>
  std::shared_ptr<N> notifier(const NotifierProvider<N>& provider) {
    auto element = typedElement(provider);
    element->ensureBuilt();
    return provider.notifierOf(*element);
  }
  template <class N>
  std::shared_ptr<N> notifier(const AsyncNotifierProvider<N>& provider) {
    auto element = typedElement(provider);
    element->ensureBuilt();
    return provider.notifierOf(*element);
  }

  // The value of an asynchronous provider once it is there; rethrows its error.
  template <class T>
  QCoro::Task<T> future(const TypedProvider<AsyncValue<T>>& provider) {
    return awaitValue<T>(typedElement(provider));
  }

  void invalidate(const ProviderBase& provider);
  // True when this container (or the parent it delegates to) holds a live value of the provider.
  bool exists(const ProviderBase& provider) const;

  // The element that serves `provider` here: an override of this container, else the parent's,
  // else one of this container made on first use.
  std::shared_ptr<ElementBase> elementFor(const ProviderBase& provider);

  template <class S>
  std::shared_ptr<Element<S>> typedElement(const TypedProvider<S>& provider) {
    return std::static_pointer_cast<Element<S>>(elementFor(provider));
  }

  // Internal scheduling, used by elements.
  void scheduleFlush(ElementBase& element);
  void scheduleDisposeCheck(ElementBase& element);

  template <class T>
  static QCoro::Task<T> awaitValue(std::shared_ptr<Element<AsyncValue<T>>> element);

 private:
  void flush();
  void disposeUnused();

  ProviderContainer* parent_;
  std::unordered_map<const ProviderBase*, Override> overrides_;
  std::unordered_map<const ProviderBase*, std::shared_ptr<ElementBase>> elements_;
  std::vector<std::weak_ptr<ElementBase>> creationOrder_;
  std::vector<std::weak_ptr<ElementBase>> dirty_;
  std::vector<std::weak_ptr<ElementBase>> disposeCandidates_;
  bool flushScheduled_ = false;
  bool disposeScheduled_ = false;
  bool tearingDown_ = false;
  std::unique_ptr<QObject> context_;
};

template <class T>
QCoro::Task<T> ProviderContainer::awaitValue(std::shared_ptr<Element<AsyncValue<T>>> element) {
  KeepAliveLink link(element);
  while (true) {
    if (element->isDisposed()) throw ProviderDisposedError(element->provider().name());
    const AsyncValue<T>& state = element->state();
    if (!state.isLoading()) co_return state.requireValue();
    co_await element->changes().wait();
  }
}

// ---- Ref templates -------------------------------------------------------------------------

template <class S>
S Ref::watch(const TypedProvider<S>& provider) {
  auto dependency = container().typedElement(provider);
  element_.watchDependency(*dependency);
  return dependency->state();
}

template <class S>
S Ref::read(const TypedProvider<S>& provider) {
  return container().read(provider);
}

template <class S, class Fn>
void Ref::listen(const TypedProvider<S>& provider, Fn listener, bool fireImmediately) {
  auto subscription = std::make_shared<ProviderSubscription>(
      container().listen(provider, std::move(listener), fireImmediately));
  element_.onDispose([subscription] { subscription->close(); });
}

template <class N>
std::shared_ptr<N> Ref::readNotifier(const NotifierProvider<N>& provider) {
  return container().notifier(provider);
}

template <class N>
std::shared_ptr<N> Ref::readNotifier(const AsyncNotifierProvider<N>& provider) {
  return container().notifier(provider);
}

template <class T>
QCoro::Task<T> Ref::readFuture(const TypedProvider<AsyncValue<T>>& provider) {
  return ProviderContainer::awaitValue<T>(container().typedElement(provider));
}

template <class T>
QCoro::Task<T> Ref::watchFuture(const TypedProvider<AsyncValue<T>>& provider) {
  auto dependency = container().typedElement(provider);
  element_.watchDependency(*dependency);
  return ProviderContainer::awaitValue<T>(dependency);
}

}  // namespace vesk::foundation
