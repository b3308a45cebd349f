#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQmlParserStatus>

#include "i18n/app_texts.h"
#include "providers/providers.h"

namespace vesk::ui {

// The container the screens' view-models read from: the root view's, while it stands. The root
// view sets it when it is made and clears it when it goes; tests set it themselves.
class ProviderScope {
 public:
  static foundation::ProviderContainer* current();
  static void set(foundation::ProviderContainer* container);
};

// A view-model that QML makes: once QML has set its properties it attaches to the current
// provider scope and subscribes to what it shows; its subscriptions end with it. Without a scope
// (a component sheet) it keeps its empty state.
class ViewModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ANONYMOUS
  Q_INTERFACES(QQmlParserStatus)

 public:
  explicit ViewModel(QObject* parent = nullptr) : QObject(parent) {}
  ~ViewModel() override;

  void classBegin() override {}
  void componentComplete() override;
  // Attaches to `container` now (tests and C++ owners that make a view-model themselves).
  void attachTo(foundation::ProviderContainer& container);

 protected:
  // Subscribes to the providers the view-model follows.
  virtual void attached(foundation::ProviderContainer& container) = 0;
  foundation::ProviderContainer* container() const { return container_; }
  void keep(foundation::ProviderSubscription subscription) {
    subscriptions_.push_back(std::move(subscription));
  }
  // Hands `show` the UI texts now (when loaded) and whenever the locale's texts change.
  void followTexts(std::function<void(std::shared_ptr<const i18n::AppTexts>)> show);
  // Follows an asynchronous provider: `show` gets its data now and on every change, or
  // `fallback` while it loads without data or has failed.
  template <class T, class Fn>
  void followValue(const foundation::TypedProvider<foundation::AsyncValue<T>>& provider, T fallback,
                   Fn show) {
    keep(container_->listen(
        provider,
        [show, fallback](const foundation::AsyncValue<T>*, const foundation::AsyncValue<T>& next) {
          show(next.valueOr(fallback));
        },
        true));
  }

 private:
  foundation::ProviderContainer* container_ = nullptr;
  std::vector<foundation::ProviderSubscription> subscriptions_;
};

}  // namespace vesk::ui
