/*
 * Maps the results of sign-in, sign-up and account deletion to the texts their screens show. The
 * functions are lookups that keep no state. Where one returns an optional, an absent text means
 * there is nothing to show from here, which differs from the general text used for a failure
 * without wording of its own. reauthorisationOutcomeText takes part of its wording from
 * loginOutcomeText, so a change to the sign-in texts also reaches the delete-account screen.
 */
#include "account/session/account_outcome_texts.h"

namespace vesk::account {

std::optional<QString> loginOutcomeText(const i18n::AppTexts& texts,
                                        const std::optional<LoginOutcome>& outcome) {
  if (!outcome) return std::nullopt;
  // The variants for the Apple platforms are not used here.
  const auto& login = texts.auth().login();
  switch (*outcome) {
    case LoginOutcome::invalidCredentials:
      return login.invalidCredentials();
    case LoginOutcome::accountSuspended:
      return login.accountSuspended();
    case LoginOutcome::accountDeactivated:
      return login.accountDeactivated();
    case LoginOutcome::pendingPayment:
      return login.pendingPayment();
    case LoginOutcome::pendingActivation:
      return login.pendingActivation();
    case LoginOutcome::expired:
      return login.expired();
    case LoginOutcome::verifyFailed:
      return login.verifyFailed();
    case LoginOutcome::updateRequired:
      return login.updateRequired();
    case LoginOutcome::generic:
      return login.generic();
    // Listed by name instead of under a default, so a compiler that warns about unhandled
    // enumerators points at an outcome added later.
    case LoginOutcome::emailNotVerified:
    case LoginOutcome::unreachable:
    case LoginOutcome::accountMismatch:
      break;
  }
  return std::nullopt;
}

QString registerFieldErrorText(const i18n::AppTexts& texts, RegisterFieldError error) {
  const auto& form = texts.auth().kRegister();
  switch (error) {
    case RegisterFieldError::emailRequired:
      return form.emailRequired();
    case RegisterFieldError::emailInvalid:
      return form.emailInvalid();
    case RegisterFieldError::passwordRequired:
      return form.passwordRequired();
    case RegisterFieldError::passwordTooShort:
      return form.passwordTooShort();
    case RegisterFieldError::passwordTooLong:
      return form.passwordTooLong();
    case RegisterFieldError::displayNameRequired:
      return form.displayNameRequired();
    case RegisterFieldError::displayNameTooLong:
      return form.displayNameTooLong();
    case RegisterFieldError::displayNameInvalid:
      return form.displayNameInvalid();
  }
  // Reached only by a value that has no case above; the result is then a null QString.
  return {};
}

std::optional<QString> registerOutcomeText(const i18n::AppTexts& texts,
                                           const RegisterState& state) {
  if (state.phase != RegisterPhase::outcome) return std::nullopt;
  const auto& form = texts.auth().kRegister();
  // An outcome phase that carries no outcome reads as generic, so the form still says something.
  switch (state.outcome.value_or(RegisterOutcome::generic)) {
    case RegisterOutcome::validationError:
      // The message is shown even when it is empty; only an absent one falls back to the general
      // text.
      if (state.message) return QString::fromStdString(*state.message);
      return form.generic();
    case RegisterOutcome::tooManyRequests:
      return form.tooManyRequests();
    case RegisterOutcome::verifyFailed:
      return form.verifyFailed();
    case RegisterOutcome::unreachable:
      // Returns instead of breaking, since a break would lead to the general text after the
      // switch.
      return std::nullopt;
    case RegisterOutcome::generic:
      break;
  }
  return form.generic();
}

std::optional<QString> deleteAccountOutcomeText(
    const i18n::AppTexts& texts, const std::optional<DeleteAccountOutcome>& outcome) {
  // No outcome gives no text, whereas generic leaves the switch and gets the general text.
  if (!outcome) return std::nullopt;
  const auto& deletion = texts.auth().deleteAccount();
  switch (*outcome) {
    case DeleteAccountOutcome::invalidPassword:
      return deletion.errorPassword();
    case DeleteAccountOutcome::needsLogin:
      return deletion.errorNeedsLogin();
    case DeleteAccountOutcome::accountLocked:
      return deletion.errorAccountLocked();
    case DeleteAccountOutcome::paymentInFlight:
      return deletion.errorPaymentInFlight();
    case DeleteAccountOutcome::rateLimited:
      return deletion.errorRateLimited();
    case DeleteAccountOutcome::unreachable:
      return deletion.errorUnreachable();
    case DeleteAccountOutcome::generic:
      break;
  }
  return deletion.errorGeneric();
}

QString reauthorisationOutcomeText(const i18n::AppTexts& texts, LoginOutcome outcome) {
  const auto& deletion = texts.auth().deleteAccount();
  switch (outcome) {
    case LoginOutcome::accountMismatch:
      return deletion.errorAccountMismatch();
    case LoginOutcome::unreachable:
      return deletion.errorUnreachable();
    // These reuse the sign-in wording. loginOutcomeText has none for emailNotVerified, so that one
    // comes back empty and ends with the general deletion text.
    case LoginOutcome::invalidCredentials:
    case LoginOutcome::emailNotVerified:
    case LoginOutcome::accountSuspended:
    case LoginOutcome::accountDeactivated:
    case LoginOutcome::verifyFailed:
      if (const auto text = loginOutcomeText(texts, outcome)) return *text;
      break;
    // loginOutcomeText has wording for these, but they speak of signing in; here they get the
    // general deletion text.
    case LoginOutcome::pendingPayment:
    case LoginOutcome::pendingActivation:
    case LoginOutcome::expired:
    case LoginOutcome::updateRequired:
    case LoginOutcome::generic:
      break;
  }
  // Nothing was deleted: the deletion's own general text says so.
  return deletion.errorGeneric();
}

}  // namespace vesk::account
