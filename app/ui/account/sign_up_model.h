#pragma once

#include <memory>

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "account/session/register_state.h"
#include "i18n/app_texts.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// The sign-up form: checks the three fields (every one, every time), creates the account and, on
// success, replaces itself with the verification page for the address.
class SignUpModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
  Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
  Q_PROPERTY(QString displayNameError READ displayNameError NOTIFY changed)
  Q_PROPERTY(QString outcomeText READ outcomeText NOTIFY changed)
  Q_PROPERTY(bool unreachable READ unreachable NOTIFY changed)

 public:
  using ViewModel::ViewModel;

  bool busy() const { return state_.phase == account::RegisterPhase::submitting; }
  QString emailError() const { return emailError_; }
  QString passwordError() const { return passwordError_; }
  QString displayNameError() const { return displayNameError_; }
  QString outcomeText() const;
  bool unreachable() const {
    return state_.phase == account::RegisterPhase::outcome &&
           state_.outcome == account::RegisterOutcome::unreachable;
  }

  // The button or the display-name field's done action.
  Q_INVOKABLE void submit(const QString& email, const QString& password,
                          const QString& displayName);

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  account::RegisterState state_;
  QString emailError_;
  QString passwordError_;
  QString displayNameError_;
  QString email_;
  std::shared_ptr<const i18n::AppTexts> texts_;
};

}  // namespace vesk::ui
