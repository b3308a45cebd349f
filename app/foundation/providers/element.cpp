/*
 * Runs an element's life: lazy building, invalidation, notification, disposal and the tracking of
 * who uses it. A read reaches ensureBuilt(); a changed state goes through notifyChanged() to the
 * listeners and then to the dependents, which are only marked stale and rebuilt later. Listeners
 * and dependents together count as use: when the last one leaves or one returns after that, the
 * cancel or resume hooks run, and an unused auto-dispose element is queued for a check by the
 * container.
 */
#include "providers/element.h"

#include <algorithm>
#include <stdexcept>

#include "providers/provider_container.h"

namespace vesk::foundation {

ElementBase::ElementBase(ProviderContainer& container, const ProviderBase& provider)
    : container_(container), provider_(provider), ref_(*this) {}

ElementBase::~ElementBase() = default;

void ElementBase::ensureBuilt() {
  if (disposed_) throw ProviderDisposedError(provider_.name());
  if (built_ && !dirty_) return;
  if (building_) throw std::logic_error("provider [" + provider_.name() + "] depends on itself");
  auto keepMe = shared_from_this();
  const bool rebuild = built_;
  if (rebuild) {
    runDisposers();
    beforeRebuild();
  }
  // The old list is kept aside until the build has registered its own, so a dependency watched
  // both times never looks unused in between. With A and B before and a build that watches B and
  // C, only A is let go.
  auto before = std::exchange(dependencies_, {});
  ++generation_;
  // Set before build(), so that an invalidate() arriving during the build marks the element stale
  // again and is not lost.
  built_ = true;
  dirty_ = false;
  building_ = true;
  suppressNotifications_ = !rebuild;
  try {
    build();
  } catch (...) {
    building_ = false;
    suppressNotifications_ = false;
    dropStaleDependencies(before);
    throw;
  }
  building_ = false;
  suppressNotifications_ = false;
  dropStaleDependencies(before);
}

void ElementBase::invalidate() {
  if (disposed_ || !built_ || dirty_) return;
  // Dependents are not told yet: notifyChanged() reaches them once the rebuild changes the state
  // or fails.
  dirty_ = true;
  changes_.wakeAll();
  container_.scheduleFlush(*this);
}

std::uint64_t ElementBase::addListener(ListenerFn fn) {
  const bool wasUnused = !hasListeners();
  const auto id = nextListenerId_++;
  listeners_.push_back(Listener{id, std::make_shared<ListenerFn>(std::move(fn))});
  if (wasUnused) usageRestored();
  return id;
}

void ElementBase::removeListener(std::uint64_t id) {
  // An unknown or already removed id leaves the size unchanged, so the cancel hooks do not run
  // twice for one departure.
  const auto before = listeners_.size();
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
  if (before != listeners_.size() && !hasListeners()) usageDropped();
}

void ElementBase::addKeepAliveLink() { ++keepAliveLinks_; }

void ElementBase::removeKeepAliveLink() {
  if (--keepAliveLinks_ == 0 && provider_.isAutoDispose()) container_.scheduleDisposeCheck(*this);
}

void ElementBase::addDependent(ElementBase* dependent) {
  if (std::ranges::find(dependents_, dependent) != dependents_.end()) return;
  const bool wasUnused = !hasListeners();
  dependents_.push_back(dependent);
  if (wasUnused) usageRestored();
}

void ElementBase::removeDependent(ElementBase* dependent) {
  const auto before = dependents_.size();
  std::erase(dependents_, dependent);
  if (before != dependents_.size() && !hasListeners()) usageDropped();
}

void ElementBase::watchDependency(ElementBase& dependency) {
  if (&dependency == this)
    throw std::logic_error("provider [" + provider_.name() + "] watches itself");
  if (std::ranges::find(dependencies_, &dependency) == dependencies_.end())
    dependencies_.push_back(&dependency);
  dependency.addDependent(this);
}

bool ElementBase::canBeDisposed() const {
  return !disposed_ && provider_.isAutoDispose() && !hasListeners() && keepAliveLinks_ == 0;
}

void ElementBase::dispose() {
  if (disposed_) return;
  auto keepMe = shared_from_this();
  // Set first, so that whatever the disposers do, this element neither notifies nor queues a
  // rebuild.
  disposed_ = true;
  runDisposers();
  for (auto* dependency : std::exchange(dependencies_, {})) dependency->removeDependent(this);
  listeners_.clear();
  changes_.wakeAll();
}

void ElementBase::notifyChanged(const void* previous, const void* next) {
  if (suppressNotifications_ || disposed_) return;
  changes_.wakeAll();
  // Callbacks may add or remove listeners, so the loop walks a copy: one removed meanwhile is
  // skipped, one added waits for the next change.
  auto listeners = listeners_;
  for (const auto& listener : listeners) {
    const bool stillListening =
        std::ranges::any_of(listeners_, [&](const Listener& l) { return l.id == listener.id; });
    if (stillListening) (*listener.fn)(previous, next);
  }
  auto dependents = dependents_;
  for (auto* dependent : dependents)
    if (std::ranges::find(dependents_, dependent) != dependents_.end()) dependent->invalidate();
}

void ElementBase::runDisposers() {
  cancelHooks_.clear();
  resumeHooks_.clear();
  // Moved out before running, so each disposer runs once and one registered by a disposer does not
  // disturb the loop.
  auto disposers = std::exchange(disposers_, {});
  for (auto& fn : disposers) fn();
}

void ElementBase::dropStaleDependencies(const std::vector<ElementBase*>& before) {
  for (auto* old : before)
    if (std::ranges::find(dependencies_, old) == dependencies_.end()) old->removeDependent(this);
}

void ElementBase::usageDropped() {
  cancelled_ = true;
  // The hooks run before the check is queued, so a keep-alive link taken by a hook still prevents
  // the disposal.
  auto hooks = cancelHooks_;
  for (auto& fn : hooks) fn();
  if (provider_.isAutoDispose()) container_.scheduleDisposeCheck(*this);
}

void ElementBase::usageRestored() {
  if (!cancelled_) return;
  cancelled_ = false;
  auto hooks = resumeHooks_;
  for (auto& fn : hooks) fn();
}

}  // namespace vesk::foundation
