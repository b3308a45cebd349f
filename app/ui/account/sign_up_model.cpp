/*
 * Connects the sign-up form with the register notifier. submit() checks the trimmed fields,
 * publishes their errors and starts the registration detached, without waiting for its result. The
 * result comes back through the listener set up in attached(), which copies each state for the
 * properties and moves on to the verification page. Between the two, email_ carries the submitted
 * address.
 */
#include "ui/account/sign_up_model.h"

#include "account/session/account_outcome_texts.h"
#include "account/session/register_notifier.h"
#include "account/session/register_validation.h"
#include "async/unhandled_errors.h"
#include "ui/router/app_router.h"

namespace vesk::ui {
namespace {

QString errorText(const i18n::AppTexts& texts,
                  const std::optional<account::RegisterFieldError>& error) {
  return error ? account::registerFieldErrorText(texts, *error) : QString();
}

}  // namespace

void SignUpModel::attached(foundation::ProviderContainer& container) {
  followTexts([this](std::shared_ptr<const i18n::AppTexts> texts) {
    texts_ = std::move(texts);
    emit changed();
  });
  keep(container.listen(
      account::registerNotifierProvider,
      [this](const account::RegisterState* previous, const account::RegisterState& next) {
        state_ = next;
        emit changed();
        // Navigation needs a change into success seen from an earlier, different state. A call
        // without a previous state, or one repeating an equal state, only refreshes the
        // properties, so the page isn't pushed twice.
        if (next.phase != account::RegisterPhase::success || !previous || *previous == next) return;
        // Replaced, not covered: going back from the verification page skips the filled form.
        const auto router = this->container()->read(routerProvider);
        router->pop();
        router->push(QStringLiteral("/auth/verify-email"), email_);
      },
      true));
}

QString SignUpModel::outcomeText() const {
  if (!texts_) return {};
  return account::registerOutcomeText(*texts_, state_).value_or(QString());
}

void SignUpModel::submit(const QString& email, const QString& password,
                         const QString& displayName) {
  if (!container() || busy() || !texts_) return;
  const auto trimmedEmail = email.trimmed();
  const auto trimmedName = displayName.trimmed();
  // All three checks run before the early return, so one submit reports every bad field. A check
  // that passes clears its old message, because errorText gives an empty string for no error.
  const auto emailCheck = account::validateRegisterEmail(trimmedEmail);
  const auto passwordCheck = account::validatePassword(password);
  const auto nameCheck = account::validateDisplayName(trimmedName);
  emailError_ = errorText(*texts_, emailCheck);
  passwordError_ = errorText(*texts_, passwordCheck);
  displayNameError_ = errorText(*texts_, nameCheck);
  emit changed();
  if (emailCheck || passwordCheck || nameCheck) return;
  // Stored before the registration starts, because the listener reads it on success.
  email_ = trimmedEmail;
  const auto notifier = container()->notifier(account::registerNotifierProvider);
  foundation::runDetached(notifier->registerAccount(
      trimmedEmail.toStdString(), password.toStdString(), trimmedName.toStdString()));
}

}  // namespace vesk::ui
