#pragma once

#include <memory>
#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "account/session/login_state.h"
#include "i18n/app_texts.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// The sign-in screen: checks that both fields are filled, signs in (importing the account's
// subscription) and tells the outcome; opens the verification page for an address not verified
// yet. Success needs nothing here: the new profile leads the router away from the account area.
class SignInModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString formError READ formError NOTIFY changed)
  Q_PROPERTY(QString outcomeText READ outcomeText NOTIFY changed)
  Q_PROPERTY(bool unreachable READ unreachable NOTIFY changed)
  Q_PROPERTY(bool offersAccountPage READ offersAccountPage NOTIFY changed)

 public:
  using ViewModel::ViewModel;

  bool busy() const { return state_.phase == account::LoginPhase::submitting; }
  QString formError() const { return formError_; }
  QString outcomeText() const;
  bool unreachable() const { return state_.outcome == account::LoginOutcome::unreachable; }
  // Outcomes the account page can settle (a suspended, closed, unpaid or ended account).
  bool offersAccountPage() const;

  // The form's submit: the button or the password field's done action.
  Q_INVOKABLE void submit(const QString& email, const QString& password);

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  void show(const account::LoginState& state);

  account::LoginState state_;
  QString formError_;
  QString email_;
  std::shared_ptr<const i18n::AppTexts> texts_;
};

}  // namespace vesk::ui
