/*
 * Finds, makes, rebuilds and disposes of elements, and implements the handles that keep them in
 * use. elementFor() only creates an element; its first read builds it. Rebuilds for listeners and
 * automatic disposal wait for the event loop: the schedule methods collect weak references and
 * queue one call, and flush() or disposeUnused() checks each element again, since its use may have
 * changed by then.
 */
#include "providers/provider_container.h"

#include <ranges>

namespace vesk::foundation {

// The source is left with id 0, which close() takes as nothing to do, so the moved-from handle
// does not remove the listener.
ProviderSubscription::ProviderSubscription(ProviderSubscription&& other) noexcept
    : element_(std::move(other.element_)), id_(std::exchange(other.id_, 0)) {}

ProviderSubscription& ProviderSubscription::operator=(ProviderSubscription&& other) noexcept {
  if (this != &other) {
    close();
    element_ = std::move(other.element_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void ProviderSubscription::close() {
  if (id_ == 0) return;
  if (auto element = element_.lock()) element->removeListener(id_);
  id_ = 0;
  element_.reset();
}

KeepAliveLink::KeepAliveLink(std::weak_ptr<ElementBase> element) : element_(std::move(element)) {
  if (auto locked = element_.lock()) locked->addKeepAliveLink();
}

// The element's link count stays as it is: the source is left empty, so its close() has nothing to
// lower.
KeepAliveLink::KeepAliveLink(KeepAliveLink&& other) noexcept
    : element_(std::exchange(other.element_, {})) {}

KeepAliveLink& KeepAliveLink::operator=(KeepAliveLink&& other) noexcept {
  if (this != &other) {
    close();
    element_ = std::exchange(other.element_, {});
  }
  return *this;
}

void KeepAliveLink::close() {
  if (auto locked = element_.lock()) locked->removeKeepAliveLink();
  element_.reset();
}

ProviderContainer::ProviderContainer(std::vector<Override> overrides, ProviderContainer* parent)
    : parent_(parent), context_(std::make_unique<QObject>()) {
  // When a provider is overridden twice, emplace() keeps the first entry.
  for (auto& entry : overrides) overrides_.emplace(entry.provider, std::move(entry));
}

ProviderContainer::~ProviderContainer() {
  // Disposing of elements releases their dependencies, which would otherwise queue checks on a
  // container that is going.
  tearingDown_ = true;
  // Newest first: a value is gone before the values it was built from.
  for (auto& weak : std::views::reverse(creationOrder_))
    if (auto element = weak.lock()) element->dispose();
  elements_.clear();
}

std::shared_ptr<ElementBase> ProviderContainer::elementFor(const ProviderBase& provider) {
  if (auto found = elements_.find(&provider); found != elements_.end()) {
    if (!found->second->isDisposed()) return found->second;
    elements_.erase(found);
  }
  std::shared_ptr<ElementBase> element;
  if (auto over = overrides_.find(&provider); over != overrides_.end()) {
    element = over->second.makeElement(*this);
  } else if (parent_) {
    // The parent keeps the element in its own map, so its children share one value and it does the
    // scheduling.
    return parent_->elementFor(provider);
  } else {
    element = provider.createElement(*this);
  }
  elements_[&provider] = element;
  creationOrder_.push_back(element);
  // A value that is only read never loses a listener, so without this check nothing would trigger
  // its disposal.
  if (provider.isAutoDispose()) scheduleDisposeCheck(*element);
  return element;
}

void ProviderContainer::invalidate(const ProviderBase& provider) {
  if (auto found = elements_.find(&provider); found != elements_.end()) {
    found->second->invalidate();
  } else if (!overrides_.contains(&provider) && parent_) {
    parent_->invalidate(provider);
  }
}

bool ProviderContainer::exists(const ProviderBase& provider) const {
  if (auto found = elements_.find(&provider); found != elements_.end())
    return !found->second->isDisposed();
  return !overrides_.contains(&provider) && parent_ && parent_->exists(provider);
}

void ProviderContainer::scheduleFlush(ElementBase& element) {
  if (tearingDown_) return;
  dirty_.push_back(element.weak_from_this());
  if (flushScheduled_) return;
  flushScheduled_ = true;
  // Queued calls are dropped when context_ is destroyed, so the captured container pointer is not
  // used after the container is gone.
  QMetaObject::invokeMethod(
      context_.get(), [this] { flush(); }, Qt::QueuedConnection);
}

void ProviderContainer::scheduleDisposeCheck(ElementBase& element) {
  if (tearingDown_) return;
  disposeCandidates_.push_back(element.weak_from_this());
  if (disposeScheduled_) return;
  disposeScheduled_ = true;
  QMetaObject::invokeMethod(
      context_.get(), [this] { disposeUnused(); }, Qt::QueuedConnection);
}

void ProviderContainer::flush() {
  // Reset before the loop, so that an invalidation caused by a rebuild queues another round. If
  // A's rebuild changes its state, its dependent B is rebuilt in the next flush.
  flushScheduled_ = false;
  auto dirty = std::exchange(dirty_, {});
  for (auto& weak : dirty) {
    auto element = weak.lock();
    // An element without listeners stays dirty and is rebuilt by its next read.
    if (!element || element->isDisposed() || !element->isDirty() || !element->hasListeners())
      continue;
    try {
      element->ensureBuilt();
    } catch (...) {
      // The failure is the element's state now; its readers see it.
    }
  }
}

void ProviderContainer::disposeUnused() {
  disposeScheduled_ = false;
  auto candidates = std::exchange(disposeCandidates_, {});
  for (auto& weak : candidates) {
    auto element = weak.lock();
    if (!element || !element->canBeDisposed()) continue;
    // This may leave the element's own dependencies unused; they are queued for a later round, so
    // a chain is released one link at a time.
    element->dispose();
    auto found = elements_.find(&element->provider());
    // The map may already hold a newer element of the same provider, which must stay.
    if (found != elements_.end() && found->second == element) elements_.erase(found);
  }
  std::erase_if(creationOrder_, [](const auto& weak) { return weak.expired(); });
}

// ---- Ref -------------------------------------------------------------------------------------

ProviderContainer& Ref::container() { return element_.container(); }
bool Ref::mounted() const { return !element_.isDisposed(); }
void Ref::invalidate(const ProviderBase& provider) { container().invalidate(provider); }
void Ref::invalidateSelf() { element_.invalidate(); }
// Disposers and hooks belong to the current build: a rebuild runs the former and clears the
// latter, so the create function registers them anew each time.
void Ref::onDispose(std::function<void()> fn) { element_.onDispose(std::move(fn)); }
void Ref::onCancel(std::function<void()> fn) { element_.onCancel(std::move(fn)); }
void Ref::onResume(std::function<void()> fn) { element_.onResume(std::move(fn)); }
KeepAliveLink Ref::keepAlive() { return KeepAliveLink(element_.weak_from_this()); }

}  // namespace vesk::foundation
