/*
 * Holds the process's current container and attaches view-models to it when QML completes them.
 */
#include "ui/viewmodels/view_model.h"

#include "i18n/translations.h"

namespace vesk::ui {
namespace {

foundation::ProviderContainer*& scope() {
  static foundation::ProviderContainer* container = nullptr;
  return container;
}

}  // namespace

foundation::ProviderContainer* ProviderScope::current() { return scope(); }

void ProviderScope::set(foundation::ProviderContainer* container) { scope() = container; }

ViewModel::~ViewModel() { subscriptions_.clear(); }

void ViewModel::componentComplete() {
  if (auto* container = ProviderScope::current()) attachTo(*container);
}

void ViewModel::attachTo(foundation::ProviderContainer& container) {
  // Only the first attachment counts; a second would subscribe to everything twice.
  if (container_) return;
  // Set before attached() runs, because followTexts() and followValue() listen through it.
  container_ = &container;
  attached(container);
}

void ViewModel::followTexts(std::function<void(std::shared_ptr<const i18n::AppTexts>)> show) {
  using Texts = foundation::AsyncValue<std::shared_ptr<const i18n::AppTexts>>;
  keep(container_->listen(
      i18n::translationsProvider,
      [show](const Texts*, const Texts& next) {
        // A failed reload is skipped even if it still carries earlier texts, so the ones last
        // shown stay.
        if (next.hasValue() && !next.hasError()) show(*next.valueOrNone());
      },
      true));
}

}  // namespace vesk::ui
