/*
 * Runs the sign-in form: submit() checks the fields and starts a detached login, and the result
 * comes back through the login notifier's listener. That listener stores each state for the
 * getters and, for an unverified e-mail, opens the verification page with the address last
 * submitted.
 */
#include "ui/account/sign_in_model.h"

#include <QPointer>

#include "account/session/account_outcome_texts.h"
#include "account/session/login_notifier.h"
#include "async/unhandled_errors.h"
#include "ui/router/app_router.h"

namespace vesk::ui {

void SignInModel::attached(foundation::ProviderContainer& container) {
  followTexts([this](std::shared_ptr<const i18n::AppTexts> texts) {
    texts_ = std::move(texts);
    emit changed();
  });
  keep(container.listen(
      account::loginNotifierProvider,
      [this](const account::LoginState* previous, const account::LoginState& next) {
        show(next);
        const bool unverified = next.outcome == account::LoginOutcome::emailNotVerified;
        // The first call has no previous state, so an unverified outcome that is already there is
        // shown without opening the verification page.
        if (unverified && previous && *previous != next)
          this->container()
              ->read(routerProvider)
              ->push(QStringLiteral("/auth/verify-email"), email_);
      },
      true));
}

void SignInModel::show(const account::LoginState& state) {
  state_ = state;
  emit changed();
}

QString SignInModel::outcomeText() const {
  if (!texts_) return {};
  return account::loginOutcomeText(*texts_, state_.outcome).value_or(QString());
}

bool SignInModel::offersAccountPage() const {
  using account::LoginOutcome;
  // No outcome is treated as `generic`, which falls to the default and offers nothing.
  switch (state_.outcome.value_or(LoginOutcome::generic)) {
    case LoginOutcome::accountSuspended:
    case LoginOutcome::accountDeactivated:
    case LoginOutcome::pendingPayment:
    case LoginOutcome::expired:
      return true;
    default:
      return false;
  }
}

void SignInModel::submit(const QString& email, const QString& password) {
  if (!container() || busy() || !texts_) return;
  const auto& login = texts_->auth().login();
  const auto trimmed = email.trimmed();
  // The e-mail is checked first, so with both fields empty the message is about the e-mail.
  if (trimmed.isEmpty()) {
    formError_ = login.emailEmpty();
  } else if (password.isEmpty()) {
    formError_ = login.passwordEmpty();
  } else {
    formError_.clear();
  }
  emit changed();
  if (!formError_.isEmpty()) return;
  // Stored before the login starts, because the listener passes it to the verification page.
  email_ = trimmed;
  const auto notifier = container()->notifier(account::loginNotifierProvider);
  foundation::runDetached(notifier->login(trimmed.toStdString(), password.toStdString()));
}

}  // namespace vesk::ui
