/*
 * Pairs each kind of provider, which holds a name, a lifetime and a factory, with a private
 * element class whose build() turns the factory's result into state. createElement() and
 * overrideWith() make the same element class and differ only in the factory they pass. Synchronous
 * kinds store a value or an error that is rethrown on reading. Asynchronous kinds first set a
 * loading state and settle it later, provided the element is still in the same build. Containers
 * look providers up by address, so a provider must outlive the containers and overrides that use
 * it.
 */
#pragma once

// The provider kinds: plain values, futures, streams, notifiers and asynchronous notifiers, and
// families of them made from arguments.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "async/stream.h"
#include "async/stream_follower.h"
#include "providers/async_value.h"
#include "providers/element.h"
#include "providers/provider_container.h"

namespace vesk::foundation {

// Only autoDispose elements pass canBeDisposed(); a keepAlive element stays until its container
// goes, even when nobody listens.
enum class Lifetime { keepAlive, autoDispose };

// ---- Provider<T>: a value made by a function ------------------------------------------------

template <class T>
class Provider : public TypedProvider<T> {
 public:
  using Create = std::function<T(Ref&)>;

  Provider(std::string name, Create create, Lifetime lifetime = Lifetime::keepAlive)
      : TypedProvider<T>(std::move(name), lifetime == Lifetime::autoDispose),
        create_(std::move(create)) {}

  std::shared_ptr<ElementBase> createElement(ProviderContainer& container) const override {
    return std::make_shared<ValueElement>(container, *this, create_);
  }
  // The override keeps this provider's identity, name and lifetime and replaces only the function.
  // It captures the provider's address, not a copy.
  Override overrideWith(Create create) const {
    return Override{this, [this, create](ProviderContainer& c) -> std::shared_ptr<ElementBase> {
                      return std::make_shared<ValueElement>(c, *this, create);
                    }};
  }
  Override overrideWithValue(T value) const {
    return overrideWith([value](Ref&) { return value; });
  }

 private:
  class ValueElement : public Element<T> {
   public:
    ValueElement(ProviderContainer& c, const ProviderBase& p, Create create)
        : Element<T>(c, p), create_(std::move(create)) {}

   protected:
    void build() override {
      try {
        // On a rebuild, a result equal to the old state notifies nobody where T can be compared,
        // so dependents are not rebuilt for it.
        this->setState(create_(this->ref()));
      } catch (...) {
        // The error is stored, not thrown from here: state() rethrows it at each read until a
        // later build or setState() succeeds.
        this->setBuildError(std::current_exception());
      }
    }

   private:
    Create create_;
  };

  Create create_;
};

// ---- FutureProvider<T>: a value made by a coroutine -----------------------------------------

namespace detail {

// Runs `task` and hands its outcome to `element`, unless the element was rebuilt or disposed
// meanwhile. Holds the element so its Ref stays valid while the coroutine runs.
template <class T, class Task>
QCoro::Task<void> settleInto(std::shared_ptr<Element<AsyncValue<T>>> element,
                             std::uint64_t generation, Task task) {
  // The outcome is gathered first and applied outside the try block, so an exception from a
  // listener called by setState() is not mistaken for a failure of the task.
  std::optional<AsyncValue<T>> outcome;
  try {
    outcome = AsyncValue<T>::data(co_await std::move(task));
  } catch (...) {
    outcome = AsyncValue<T>::failure(std::current_exception());
  }
  // Each rebuild raises the generation. If build 3 is still running when build 4 starts, the
  // result of 3 arrives with generation 3 against 4 and is dropped.
  if (!element->isDisposed() && element->generation() == generation)
    element->setState(std::move(*outcome));
}

// An element whose state is an AsyncValue: loading at each build, keeping the previous data.
template <class T>
class AsyncElement : public Element<AsyncValue<T>> {
 public:
  using Element<AsyncValue<T>>::Element;

 protected:
  void startLoading() {
    // With data 5 in place, a reload gives a loading state that still holds 5, so valueOr(0)
    // answers 5. After a failure there is no data to keep, and the state is plain loading.
    const auto& current = this->currentState();
    this->setState(current ? AsyncValue<T>::reloading(*current) : AsyncValue<T>::loading());
  }
  std::shared_ptr<Element<AsyncValue<T>>> self() {
    // The shared pointer is typed for the base class; the cast is valid because this object is
    // itself an Element of that state type.
    return std::static_pointer_cast<Element<AsyncValue<T>>>(this->shared_from_this());
  }
};

}  // namespace detail

template <class T>
class FutureProvider : public TypedProvider<AsyncValue<T>> {
 public:
  using Create = std::function<QCoro::Task<T>(Ref&)>;

  FutureProvider(std::string name, Create create, Lifetime lifetime = Lifetime::keepAlive)
      : TypedProvider<AsyncValue<T>>(std::move(name), lifetime == Lifetime::autoDispose),
        create_(std::move(create)) {}

  std::shared_ptr<ElementBase> createElement(ProviderContainer& container) const override {
    return std::make_shared<FutureElement>(container, *this, create_);
  }
  Override overrideWith(Create create) const {
    return Override{this, [this, create](ProviderContainer& c) -> std::shared_ptr<ElementBase> {
                      return std::make_shared<FutureElement>(c, *this, create);
                    }};
  }
  Override overrideWithValue(T value) const {
    // The coroutine reads the value from the lambda's closure. It never suspends, so it has
    // finished with the closure before the call returns.
    return overrideWith([value](Ref&) -> QCoro::Task<T> { co_return value; });
  }

 private:
  class FutureElement : public detail::AsyncElement<T> {
   public:
    FutureElement(ProviderContainer& c, const ProviderBase& p, Create create)
        : detail::AsyncElement<T>(c, p), create_(std::move(create)) {}

   protected:
    void build() override {
      // Loading is set before the create function runs, because a coroutine that finishes without
      // suspending settles inside this call and its data must come last.
      this->startLoading();
      const auto generation = this->generation();
      try {
        // The returned task is dropped on purpose: a QCoro task runs on without its handle, and
        // settleInto() holds the element until it ends.
        detail::settleInto<T>(this->self(), generation, create_(this->ref()));
      } catch (...) {
        // Reached when the create function throws before it returns a task; an exception inside
        // the coroutine is caught by settleInto().
        this->setState(AsyncValue<T>::failure(std::current_exception()));
      }
    }

   private:
    // Kept in the element so that captures of a coroutine lambda stay valid while it is suspended;
    // settleInto() keeps the element alive for that time.
    Create create_;
  };

  Create create_;
};

// ---- StreamProvider<T>: the latest value of a stream ----------------------------------------

template <class T>
class StreamProvider : public TypedProvider<AsyncValue<T>> {
 public:
  using Create = std::function<Stream<T>(Ref&)>;

  StreamProvider(std::string name, Create create, Lifetime lifetime = Lifetime::keepAlive)
      : TypedProvider<AsyncValue<T>>(std::move(name), lifetime == Lifetime::autoDispose),
        create_(std::move(create)) {}

  std::shared_ptr<ElementBase> createElement(ProviderContainer& container) const override {
    return std::make_shared<StreamElement>(container, *this, create_);
  }
  Override overrideWith(Create create) const {
    return Override{this, [this, create](ProviderContainer& c) -> std::shared_ptr<ElementBase> {
                      return std::make_shared<StreamElement>(c, *this, create);
                    }};
  }

 private:
  class StreamElement : public detail::AsyncElement<T> {
   public:
    StreamElement(ProviderContainer& c, const ProviderBase& p, Create create)
        : detail::AsyncElement<T>(c, p), create_(std::move(create)) {}

   protected:
    void build() override {
      using Target = Element<AsyncValue<T>>;
      this->startLoading();
      // Values of an earlier build's stream no longer count.
      const auto generation = this->generation();
      // Both handlers carry a copy of this test, so an event of an earlier stream cannot overwrite
      // the state of a newer build.
      auto current = [generation](Target& element) {
        return !element.isDisposed() && element.generation() == generation;
      };
      try {
        // Shared because std::function copies what it holds: all copies of the disposer refer to
        // the same subscription.
        auto subscription = std::make_shared<Subscription>(
            followStream<Target, T>(this->self(), create_(this->ref()),
                                    {.onData =
                                         [current](Target& element, const T& value) {
                                           if (current(element))
                                             element.setState(AsyncValue<T>::data(value));
                                         },
                                     .onError =
                                         [current](Target& element, std::exception_ptr error) {
                                           // The failure does not cancel the subscription; if the
                                           // stream delivers another value, the state becomes data
                                           // again.
                                           if (current(element))
                                             element.setState(AsyncValue<T>::failure(error));
                                         }}));
        // Disposers run before a rebuild as well as at disposal, so the old stream is cancelled
        // before the next one is followed.
        this->ref().onDispose([subscription] { subscription->cancel(); });
      } catch (...) {
        this->setState(AsyncValue<T>::failure(std::current_exception()));
      }
    }

   private:
    Create create_;
  };

  Create create_;
};

// ---- Notifiers: state holders with actions --------------------------------------------------

template <class N>
class NotifierElementAccess;

// A synchronous state holder. `build` makes the first state (and runs again when something it
// watches changes); actions replace the state with `setState`.
template <class S>
class Notifier {
 public:
  using StateType = S;
  virtual ~Notifier() = default;
  virtual S build() = 0;

  // Inside the first build() there is no state yet and this throws. The reference points into the
  // element, so a later setState() changes what it shows; copy the value if the old one is still
  // needed.
  const S& state() const { return element_->state(); }
  void setState(S next) { element_->setState(std::move(next)); }
  Ref& ref() { return element_->ref(); }
  bool mounted() const { return element_ && !element_->isDisposed(); }

 private:
  template <class N>
  friend class NotifierElementAccess;
  // Set by the element before the first build(), so state(), setState() and ref() must not be used
  // in a notifier's constructor. It does not own the element, which owns the notifier; shared
  // ownership here would form a cycle.
  Element<S>* element_ = nullptr;
};

// An asynchronous state holder: `build` is a coroutine and the state an AsyncValue.
template <class T>
class AsyncNotifier {
 public:
  using ValueType = T;
  using StateType = AsyncValue<T>;
  virtual ~AsyncNotifier() = default;
  virtual QCoro::Task<T> build() = 0;

  // Unlike in a synchronous notifier, this can be read inside the first build(): the element has
  // already set the loading state, with any earlier data beside it on a rebuild.
  const AsyncValue<T>& state() const { return element_->state(); }
  // This does not raise the generation, so a build still running replaces the state set here when
  // it finishes.
  void setState(AsyncValue<T> next) { element_->setState(std::move(next)); }
  Ref& ref() { return element_->ref(); }
  bool mounted() const { return element_ && !element_->isDisposed(); }
  // The value once the current build has one.
  QCoro::Task<T> future() {
    // The wait holds a keep-alive link, so an auto-dispose element is not dropped for lack of
    // listeners meanwhile. build() must not await this itself: the state stays loading until
    // build() has ended.
    return ProviderContainer::awaitValue<T>(
        std::static_pointer_cast<Element<AsyncValue<T>>>(element_->shared_from_this()));
  }

 private:
  template <class N>
  friend class NotifierElementAccess;
  Element<AsyncValue<T>>* element_ = nullptr;
};

// The one friend of both notifier classes: it lets the element classes set the private back
// pointer without opening it to subclasses or callers.
template <class N>
class NotifierElementAccess {
 public:
  template <class E>
  static void attach(N& notifier, E* element) {
    notifier.element_ = element;
  }
};

template <class N>
class NotifierProvider : public TypedProvider<typename N::StateType> {
 public:
  using S = typename N::StateType;
  using Make = std::function<std::shared_ptr<N>()>;

  explicit NotifierProvider(
      std::string name, Lifetime lifetime = Lifetime::keepAlive,
      Make make = [] { return std::make_shared<N>(); })
      : TypedProvider<S>(std::move(name), lifetime == Lifetime::autoDispose),
        make_(std::move(make)) {}

  std::shared_ptr<ElementBase> createElement(ProviderContainer& container) const override {
    return std::make_shared<NotifierElement>(container, *this, make_);
  }
  // Tests swap in another notifier (a subclass of N).
  Override overrideWith(Make make) const {
    return Override{this, [this, make](ProviderContainer& c) -> std::shared_ptr<ElementBase> {
                      return std::make_shared<NotifierElement>(c, *this, make);
                    }};
  }
  std::shared_ptr<N> notifierOf(Element<S>& element) const {
    // The cast relies on the element coming from createElement() or overrideWith(), which both
    // make a NotifierElement. The notifier is null before the first build, so the container calls
    // ensureBuilt() first.
    return static_cast<NotifierElement&>(element).notifier();
  }

 private:
  class NotifierElement : public Element<S> {
   public:
    NotifierElement(ProviderContainer& c, const ProviderBase& p, Make make)
        : Element<S>(c, p), make_(std::move(make)) {}
    std::shared_ptr<N> notifier() { return notifier_; }

   protected:
    void build() override {
      // The notifier is made once and kept across rebuilds: only its build() runs again, so its
      // own fields and the pointers handed out stay valid.
      if (!notifier_) {
        notifier_ = make_();
        // Must come before build(), which may already use ref() to watch other providers.
        NotifierElementAccess<N>::attach(*notifier_, static_cast<Element<S>*>(this));
      }
      try {
        this->setState(notifier_->build());
      } catch (...) {
        this->setBuildError(std::current_exception());
      }
    }

   private:
    Make make_;
    // Belongs to this element: after an automatic disposal, the next use makes a new element and
    // with it a new notifier.
    std::shared_ptr<N> notifier_;
  };

  Make make_;
};

template <class N>
class AsyncNotifierProvider : public TypedProvider<AsyncValue<typename N::ValueType>> {
 public:
  using T = typename N::ValueType;
  using Make = std::function<std::shared_ptr<N>()>;

  explicit AsyncNotifierProvider(
      std::string name, Lifetime lifetime = Lifetime::keepAlive,
      Make make = [] { return std::make_shared<N>(); })
      : TypedProvider<AsyncValue<T>>(std::move(name), lifetime == Lifetime::autoDispose),
        make_(std::move(make)) {}

  std::shared_ptr<ElementBase> createElement(ProviderContainer& container) const override {
    return std::make_shared<AsyncNotifierElement>(container, *this, make_);
  }
  Override overrideWith(Make make) const {
    return Override{this, [this, make](ProviderContainer& c) -> std::shared_ptr<ElementBase> {
                      return std::make_shared<AsyncNotifierElement>(c, *this, make);
                    }};
  }
  std::shared_ptr<N> notifierOf(Element<AsyncValue<T>>& element) const {
    return static_cast<AsyncNotifierElement&>(element).notifier();
  }

 private:
  class AsyncNotifierElement : public detail::AsyncElement<T> {
   public:
    AsyncNotifierElement(ProviderContainer& c, const ProviderBase& p, Make make)
        : detail::AsyncElement<T>(c, p), make_(std::move(make)) {}
    std::shared_ptr<N> notifier() { return notifier_; }

   protected:
    void build() override {
      if (!notifier_) {
        notifier_ = make_();
        NotifierElementAccess<N>::attach(*notifier_, static_cast<Element<AsyncValue<T>>*>(this));
      }
      // Comes after the notifier is attached and before its build(), so that build() finds a state
      // to read.
      this->startLoading();
      try {
        // The element held by settleInto() owns the notifier, so the object whose build() is
        // suspended lives until the coroutine ends.
        detail::settleInto<T>(this->self(), this->generation(), notifier_->build());
      } catch (...) {
        this->setState(AsyncValue<T>::failure(std::current_exception()));
      }
    }

   private:
    Make make_;
    std::shared_ptr<N> notifier_;
  };

  Make make_;
};

// ---- Families: one provider per argument ----------------------------------------------------

// Makes and keeps one provider per distinct argument, so each argument has a stable identity.
// `Arg` needs operator< and a text form through operator<<.
template <class P, class Arg>
class Family {
 public:
  using Make = std::function<std::unique_ptr<P>(const std::string& name, const Arg&)>;

  Family(std::string name, Make make) : name_(std::move(name)), make_(std::move(make)) {}
  Family(const Family&) = delete;
  Family& operator=(const Family&) = delete;

  const P& operator()(const Arg& arg) const {
    // The lock is held while make_ runs and is not recursive, so make_ must not ask this same
    // family for a member.
    std::lock_guard lock(mutex_);
    auto found = members_.find(arg);
    if (found == members_.end()) {
      std::ostringstream name;
      // A family named "item" gives the provider for argument 7 the name "item(7)". The name
      // serves messages only; members are told apart by operator<.
      name << name_ << "(" << arg << ")";
      // If make_ throws, nothing is stored and the next call with this argument tries again.
      found = members_.emplace(arg, make_(name.str(), arg)).first;
    }
    return *found->second;
  }

 private:
  std::string name_;
  Make make_;
  mutable std::mutex mutex_;
  // Members are never removed, so a returned reference stays valid as long as the family, and the
  // address by which containers find the provider does not change.
  mutable std::map<Arg, std::unique_ptr<P>> members_;
};

}  // namespace vesk::foundation
