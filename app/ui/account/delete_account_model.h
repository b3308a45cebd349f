#pragma once

#include <memory>
#include <optional>
#include <variant>

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "account/session/delete_account_state.h"
#include "account/session/login_state.h"
#include "i18n/app_texts.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// The delete-account screen: asks for the password (and, on a device that holds no session
// because it was set up with a token, for the e-mail too, to sign in first), asks once more, then
// deletes the account; the logout that follows takes the user back to the account area.
class DeleteAccountModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool needsEmail READ needsEmail NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString formError READ formError NOTIFY changed)
  // Why the last attempt did not delete the account, or that the device was not signed out after
  // the deletion.
  Q_PROPERTY(QString outcomeText READ outcomeText NOTIFY changed)

 public:
  using ViewModel::ViewModel;

  // Only once the device is known to hold no session token.
  bool needsEmail() const { return hasSessionToken_ == false; }
  bool busy() const;
  QString formError() const { return formError_; }
  QString outcomeText() const;

  // The main button or the password field's done action.
  Q_INVOKABLE void submit(const QString& email, const QString& password);

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  // What the last attempt ended with: the deletion's outcome, the confirming sign-in's outcome,
  // or a deletion whose logout failed.
  struct LogoutFailed {};
  using Ended = std::variant<account::DeleteAccountOutcome, account::LoginOutcome, LogoutFailed>;

  QCoro::Task<void> lookUpSessionToken();
  QCoro::Task<void> confirmAndDelete(QString email, QString password);
  void onLogin(const account::LoginState& previous, const account::LoginState& next);
  void onDeletion(const account::DeleteAccountState& previous,
                  const account::DeleteAccountState& next);
  void startDeletion(const QString& password);

  std::optional<bool> hasSessionToken_;
  account::DeleteAccountState deletion_;
  account::LoginState login_;
  bool confirmingUser_ = false;
  bool deleted_ = false;
  QString pendingPassword_;
  QString formError_;
  std::optional<Ended> ended_;
  std::shared_ptr<const i18n::AppTexts> texts_;
};

}  // namespace vesk::ui
