#pragma once

#include <memory>
#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "core/routing/routing_alert.h"
#include "i18n/app_texts.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// The IP-routing warning at the top of the home screen: shown while the check holds a warning the
// user has not dismissed. "How to fix" opens the fix dialog; the close button dismisses it.
class LocalRoutingBannerModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString body READ body NOTIFY changed)
  Q_PROPERTY(QString howToFixLabel READ howToFixLabel NOTIFY changed)
  Q_PROPERTY(QString dismissLabel READ dismissLabel NOTIFY changed)

 public:
  using ViewModel::ViewModel;

  bool shown() const { return alert_ && !alert_->dismissed && texts_; }
  QString title() const;
  QString body() const;
  QString howToFixLabel() const;
  QString dismissLabel() const;

  Q_INVOKABLE void howToFix();
  Q_INVOKABLE void dismiss();

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  std::optional<core::RoutingAlert> alert_;
  std::shared_ptr<const i18n::AppTexts> texts_;
};

}  // namespace vesk::ui
