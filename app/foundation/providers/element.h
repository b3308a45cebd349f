#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "async/wait_list.h"
#include "providers/ref.h"

namespace vesk::foundation {

class ProviderContainer;
class ElementBase;

// A named provider definition. Its identity is its address: define providers once, as globals or
// family members, and never copy them.
class ProviderBase {
 public:
  ProviderBase(std::string name, bool autoDispose)
      : name_(std::move(name)), autoDispose_(autoDispose) {}
  ProviderBase(const ProviderBase&) = delete;
  ProviderBase& operator=(const ProviderBase&) = delete;
  virtual ~ProviderBase() = default;

  const std::string& name() const { return name_; }
  bool isAutoDispose() const { return autoDispose_; }
  virtual std::shared_ptr<ElementBase> createElement(ProviderContainer& container) const = 0;

 private:
  std::string name_;
  bool autoDispose_;
};

// A provider whose state has type S.
template <class S>
class TypedProvider : public ProviderBase {
 public:
  using StateType = S;
  using ProviderBase::ProviderBase;
};

// Replaces how a provider's value is made inside one container (tests, start-up values).
struct Override {
  const ProviderBase* provider;
  std::function<std::shared_ptr<ElementBase>(ProviderContainer&)> makeElement;
};

// Raised by reads of a provider whose element went away while a reader waited on it.
class ProviderDisposedError : public std::runtime_error {
 public:
  explicit ProviderDisposedError(const std::string& name)
      : std::runtime_error("provider [" + name + "] was disposed") {}
};

// The live value of one provider in one container: its state, who listens to it, what it watches
// and its lifecycle. Everything happens on the UI thread.
class ElementBase : public std::enable_shared_from_this<ElementBase> {
 public:
  using ListenerFn = std::function<void(const void* previous, const void* next)>;

  ElementBase(ProviderContainer& container, const ProviderBase& provider);
  ElementBase(const ElementBase&) = delete;
  ElementBase& operator=(const ElementBase&) = delete;
  virtual ~ElementBase();

  const ProviderBase& provider() const { return provider_; }
  ProviderContainer& container() { return container_; }
  Ref& ref() { return ref_; }
  bool isDisposed() const { return disposed_; }
  bool isDirty() const { return dirty_; }
  std::uint64_t generation() const { return generation_; }

  // Builds on first use and again after an invalidation.
  void ensureBuilt();
  // Marks the value stale; it is rebuilt at the next read, or soon when someone listens.
  void invalidate();

  std::uint64_t addListener(ListenerFn fn);
  void removeListener(std::uint64_t id);
  void addKeepAliveLink();
  void removeKeepAliveLink();
  void addDependent(ElementBase* dependent);
  void removeDependent(ElementBase* dependent);
  bool hasListeners() const { return !listeners_.empty() || !dependents_.empty(); }

  void onDispose(std::function<void()> fn) { disposers_.push_back(std::move(fn)); }
  void onCancel(std::function<void()> fn) { cancelHooks_.push_back(std::move(fn)); }
  void onResume(std::function<void()> fn) { resumeHooks_.push_back(std::move(fn)); }

  // Records that the element being built (`this`) watches `dependency`.
  void watchDependency(ElementBase& dependency);

  // Waiters are woken at every state change, invalidation and at disposal.
  WaitList& changes() { return changes_; }

  // Ends the element: runs its disposers and lets go of what it watches.
  void dispose();
  // Called by the container once nothing uses an auto-dispose element any more.
  bool canBeDisposed() const;

 protected:
  // Runs the provider's create function and sets the first state of this build.
  virtual void build() = 0;
  // Drops the previous build's state before a rebuild where the provider kind wants that.
  virtual void beforeRebuild() {}
  // Typed elements call this after their state changed.
  void notifyChanged(const void* previous, const void* next);

 private:
  void runDisposers();
  void dropStaleDependencies(const std::vector<ElementBase*>& before);
  void usageDropped();
  void usageRestored();

  ProviderContainer& container_;
  const ProviderBase& provider_;
  Ref ref_;
  bool built_ = false;
  bool dirty_ = false;
  bool building_ = false;
  bool disposed_ = false;
  bool cancelled_ = false;
  bool suppressNotifications_ = false;
  std::uint64_t generation_ = 0;
  std::uint64_t nextListenerId_ = 1;
  int keepAliveLinks_ = 0;
  struct Listener {
    std::uint64_t id;
    std::shared_ptr<ListenerFn> fn;
  };
  std::vector<Listener> listeners_;
  std::vector<ElementBase*> dependents_;
  std::vector<ElementBase*> dependencies_;
  std::vector<std::function<void()>> disposers_;
  std::vector<std::function<void()>> cancelHooks_;
  std::vector<std::function<void()>> resumeHooks_;
  WaitList changes_;
};

template <class S>
concept EqualityComparable = requires(const S& a, const S& b) {
  { a == b } -> std::convertible_to<bool>;
};

// An element whose state has type S. A new state equal to the old one notifies nobody.
template <class S>
class Element : public ElementBase {
 public:
  using ElementBase::ElementBase;

  // The current state; builds first and rethrows a failed synchronous build.
  const S& state() {
    ensureBuilt();
    if (buildError_) std::rethrow_exception(buildError_);
    if (!state_) throw std::logic_error("provider [" + provider().name() + "] has no state");
    return *state_;
  }
  const std::optional<S>& currentState() const { return state_; }

  void setState(S next) {
    if constexpr (EqualityComparable<S>) {
      if (state_ && *state_ == next) return;
    }
    std::optional<S> previous = std::exchange(state_, std::move(next));
    buildError_ = nullptr;
    notifyChanged(previous ? static_cast<const void*>(&*previous) : nullptr,
                  static_cast<const void*>(&*state_));
  }

 protected:
  void setBuildError(std::exception_ptr error) {
    state_.reset();
    buildError_ = error;
    notifyChanged(nullptr, nullptr);
  }

 private:
  std::optional<S> state_;
  std::exception_ptr buildError_;
};

}  // namespace vesk::foundation
