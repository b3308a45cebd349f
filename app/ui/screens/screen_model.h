#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>

#include "providers/providers_fwd.h"

class QQmlEngine;

namespace vesk::ui {

// Names the provider container that the screens built by `engine` read; the root view sets it
// while it is attached (tests set their own), nullptr clears it.
void setScreenContainer(QQmlEngine& engine, foundation::ProviderContainer* container);
// The container of the engine that built `object`; nullptr when there is none.
foundation::ProviderContainer* screenContainer(const QObject& object);

// The base of a screen's view-model, made by its QML page: once QML has set it up it takes the
// container of its engine and starts following what the screen shows. Without a container it
// stays empty.
class ScreenModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ANONYMOUS

 public:
  explicit ScreenModel(QObject* parent = nullptr) : QObject(parent) {}

  void classBegin() override {}
  void componentComplete() override;

  // Starts the model on `container` directly (views built from C++, tests).
  void startWith(foundation::ProviderContainer& container);

 protected:
  // Subscribes to what the screen shows; called once.
  virtual void start(foundation::ProviderContainer& container);
  // The container, once started.
  foundation::ProviderContainer* container() const { return container_; }

 private:
  foundation::ProviderContainer* container_ = nullptr;
};

}  // namespace vesk::ui
