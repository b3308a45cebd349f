/*
 * Backs the verify-e-mail page with an address set from outside and a resend status followed from
 * its notifier. resend() only starts the request; the listener brings its progress back.
 */
#include "ui/account/verify_email_model.h"

#include "async/unhandled_errors.h"
#include "records/enum_names.h"

namespace vesk::ui {

void VerifyEmailModel::attached(foundation::ProviderContainer& container) {
  followTexts([this](std::shared_ptr<const i18n::AppTexts> texts) {
    texts_ = std::move(texts);
    emit changed();
  });
  keep(container.listen(
      account::resendVerificationNotifierProvider,
      [this](const account::ResendStatus*, const account::ResendStatus& next) {
        status_ = next;
        emit changed();
      },
      true));
}

void VerifyEmailModel::setEmail(const QString& email) {
  // An unchanged address emits nothing, so bindings aren't evaluated again needlessly.
  if (email == email_) return;
  email_ = email;
  emit changed();
}

QString VerifyEmailModel::body() const {
  if (!texts_) return {};
  const auto& verify = texts_->auth().verifyEmail();
  return hasEmail() ? verify.body({.email = email_.trimmed()}) : verify.bodyGeneric();
}

QString VerifyEmailModel::resendStatus() const {
  // QML receives the enumerator's name, so renaming one changes the string the page sees.
  return QString::fromStdString(foundation::enumName(status_));
}

void VerifyEmailModel::resend() {
  // A blank address or a resend still under way makes this a no-op.
  if (!container() || !hasEmail() || status_ == account::ResendStatus::sending) return;
  const auto notifier = container()->notifier(account::resendVerificationNotifierProvider);
  foundation::runDetached(notifier->resendVerification(email_.trimmed().toStdString()));
}

}  // namespace vesk::ui
