/*
 * Passes a provider container to the view-models of a QML engine through a dynamic property on
 * that engine. The property holds a bare pointer and owns nothing, so the container must outlive
 * its use, and it must be set before a page completes for componentComplete to find it.
 */
#include "ui/screens/screen_model.h"

#include <QQmlEngine>
#include <QVariant>

namespace vesk::ui {
namespace {

constexpr char kContainerProperty[] = "veskScreenContainer";

}  // namespace

void setScreenContainer(QQmlEngine& engine, foundation::ProviderContainer* container) {
  engine.setProperty(kContainerProperty, QVariant::fromValue(static_cast<void*>(container)));
}

foundation::ProviderContainer* screenContainer(const QObject& object) {
  const auto* engine = qmlEngine(&object);
  if (!engine) return nullptr;
  return static_cast<foundation::ProviderContainer*>(
      engine->property(kContainerProperty).value<void*>());
}

void ScreenModel::componentComplete() {
  if (auto* container = screenContainer(*this)) startWith(*container);
}

void ScreenModel::startWith(foundation::ProviderContainer& container) {
  // The first container wins, so a model already started through startWith is not started twice by
  // componentComplete.
  if (container_) return;
  container_ = &container;
  start(container);
}

void ScreenModel::start(foundation::ProviderContainer&) {}

}  // namespace vesk::ui
