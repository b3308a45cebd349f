#pragma once

#include <memory>

#include <QtQml/qqmlregistration.h>
#include <QString>

#include "account/session/resend_verification_notifier.h"
#include "i18n/app_texts.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// The verify-e-mail page: what was mailed and to whom, and the resend with its status.
class VerifyEmailModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // The address the page was opened with (the route's extra); blank counts as none.
  Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
  Q_PROPERTY(bool hasEmail READ hasEmail NOTIFY changed)
  Q_PROPERTY(QString body READ body NOTIFY changed)
  // "idle", "sending", "sent" or "failed".
  Q_PROPERTY(QString resendStatus READ resendStatus NOTIFY changed)

 public:
  using ViewModel::ViewModel;

  QString email() const { return email_; }
  void setEmail(const QString& email);
  bool hasEmail() const { return !email_.trimmed().isEmpty(); }
  QString body() const;
  QString resendStatus() const;

  Q_INVOKABLE void resend();

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  QString email_;
  account::ResendStatus status_ = account::ResendStatus::idle;
  std::shared_ptr<const i18n::AppTexts> texts_;
};

}  // namespace vesk::ui
