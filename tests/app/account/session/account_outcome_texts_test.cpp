/*
 * Pins the English sentences shown for the outcomes of signing in, registering and deleting an
 * account. Each test walks a table from an outcome, or from a whole form state, to the expected
 * text, where an empty optional means that the function has no sentence to give. The same sign-in
 * outcome can read differently by screen, since the sign-in that confirms a deletion has a text
 * function of its own. The checks share one table of texts and keep no other state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "account/session/account_outcome_texts.h"

namespace vesk::account {
namespace {

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for each test that uses it.
const i18n::AppTexts& english() {
  static const auto texts = std::make_shared<const i18n::AppTexts>(i18n::englishTable());
  return *texts;
}

TEST(LoginOutcomeTextTest, EachOutcomeOfTheSignInScreen) {
  // The last three outcomes expect no text at all, which differs from the generic sentence: a
  // caller gets an empty optional and must be ready for it.
  const std::pair<LoginOutcome, std::optional<QString>> table[] = {
      {LoginOutcome::invalidCredentials, "Email or password is incorrect."},
      {LoginOutcome::accountSuspended,
       "Your account isn't active. Visit your account page to renew."},
      {LoginOutcome::accountDeactivated, "This account has been disabled. Please contact support."},
      {LoginOutcome::pendingActivation,
       "Your account is activating. Please check back in a few minutes."},
      {LoginOutcome::verifyFailed, "Couldn't verify the app. Please try again."},
      {LoginOutcome::updateRequired,
       "This account needs a newer version of Vesk. Please update the app, then sign in again."},
      {LoginOutcome::generic, "Something went wrong. Please try again later."},
      {LoginOutcome::pendingPayment,
       "Your account is waiting for payment. Complete it on your account page, then sign in "
       "again."},
      {LoginOutcome::expired,
       "Your subscription has ended. Renew it on your account page, then sign in again."},
      {LoginOutcome::emailNotVerified, std::nullopt},
      {LoginOutcome::accountMismatch, std::nullopt},
      {LoginOutcome::unreachable, std::nullopt},
  };
  for (const auto& [outcome, text] : table) {
    // Names the row in a failure message, since the rows share one expectation.
    SCOPED_TRACE(foundation::enumText(outcome));
    EXPECT_EQ(loginOutcomeText(english(), outcome), text);
  }
  // Before an attempt has ended there is no outcome, and so no text.
  EXPECT_EQ(loginOutcomeText(english(), std::nullopt), std::nullopt);
}

TEST(RegisterTextsTest, EachFieldError) {
  // The limits are part of the sentences, 10 and 128 characters for the password and 100 for the
  // name, so a changed limit has to be changed here too.
  const std::pair<RegisterFieldError, const char*> table[] = {
      {RegisterFieldError::emailRequired, "Enter your email"},
      {RegisterFieldError::emailInvalid, "Enter a valid email address"},
      {RegisterFieldError::passwordRequired, "Enter a password"},
      {RegisterFieldError::passwordTooShort, "Password must be at least 10 characters"},
      {RegisterFieldError::passwordTooLong, "Password must be 128 characters or fewer"},
      {RegisterFieldError::displayNameRequired, "Enter a display name"},
      {RegisterFieldError::displayNameTooLong, "Display name must be 100 characters or fewer"},
      {RegisterFieldError::displayNameInvalid, "Use only letters, numbers, spaces, _ and -"},
  };
  for (const auto& [error, text] : table) EXPECT_EQ(registerFieldErrorText(english(), error), text);
}

TEST(RegisterTextsTest, TheFormsTextByOutcome) {
  const QString generic = "Something went wrong. Please try again later.";
  // A form that is idle, submitting or done has no text. For a validation error the message that
  // came with it is shown word for word, even one like "request failed", and the generic sentence
  // stands in when there is none. The last row is a state in the outcome phase with its optional
  // fields empty, which must give the generic sentence too rather than nothing.
  const std::pair<RegisterState, std::optional<QString>> table[] = {
      {RegisterState{}, std::nullopt},
      {RegisterState::submitting(), std::nullopt},
      {RegisterState::succeeded(), std::nullopt},
      {RegisterState::endedWith(RegisterOutcome::validationError, "Email already registered"),
       "Email already registered"},
      {RegisterState::endedWith(RegisterOutcome::validationError, "request failed"),
       "request failed"},
      {RegisterState::endedWith(RegisterOutcome::validationError), generic},
      {RegisterState::endedWith(RegisterOutcome::tooManyRequests),
       "Too many attempts from this network. Please try again later."},
      {RegisterState::endedWith(RegisterOutcome::verifyFailed),
       "Couldn't verify the app. Please try again."},
      {RegisterState::endedWith(RegisterOutcome::unreachable), std::nullopt},
      {RegisterState::endedWith(RegisterOutcome::generic), generic},
      {RegisterState{RegisterPhase::outcome, std::nullopt, std::nullopt}, generic},
  };
  for (const auto& [state, text] : table) {
    SCOPED_TRACE(foundation::textOf(state));
    EXPECT_EQ(registerOutcomeText(english(), state), text);
  }
}

TEST(DeleteAccountTextsTest, EachDeletionOutcome) {
  // The locked account is kept out of the table because its sentence ends in an address that can
  // differ between builds, so it can't be compared whole.
  const std::pair<DeleteAccountOutcome, QString> table[] = {
      {DeleteAccountOutcome::invalidPassword, "That password isn't correct."},
      {DeleteAccountOutcome::needsLogin, "Please enter your email and password to confirm."},
      {DeleteAccountOutcome::paymentInFlight,
       "A payment is still processing. Please try again in about an hour."},
      {DeleteAccountOutcome::rateLimited, "Too many attempts. Please try again later."},
      {DeleteAccountOutcome::unreachable, "Couldn't reach the account service. Please try again."},
      {DeleteAccountOutcome::generic, "Something went wrong. Your account was not deleted."},
  };
  for (const auto& [outcome, text] : table) {
    SCOPED_TRACE(foundation::enumText(outcome));
    EXPECT_EQ(deleteAccountOutcomeText(english(), outcome), text);
  }
  // The support address is the build's.
  const auto locked = deleteAccountOutcomeText(english(), DeleteAccountOutcome::accountLocked);
  // Stops here when there is no text, as the checks below dereference it.
  ASSERT_TRUE(locked);
  // With the address unknown to the test, the sentence is checked from both ends, and the next
  // check but one makes sure that no placeholder was left in the middle.
  EXPECT_TRUE(
      locked->startsWith("This account is under review, so it can't be deleted right "
                         "now. Please contact "));
  EXPECT_TRUE(locked->endsWith("."));
  EXPECT_FALSE(locked->contains("<support address>"));
  EXPECT_EQ(deleteAccountOutcomeText(english(), std::nullopt), std::nullopt);
}

TEST(DeleteAccountTextsTest, TheConfirmingSignInsOutcomes) {
  // loginOutcomeText has no sentence for this outcome. Here it needs one, because the person may
  // have signed in with valid credentials of another account.
  EXPECT_EQ(reauthorisationOutcomeText(english(), LoginOutcome::accountMismatch),
            "That email and password belong to a different account than the one on this "
            "device.");
  // Word for word the sentence of the sign-in screen.
  EXPECT_EQ(reauthorisationOutcomeText(english(), LoginOutcome::invalidCredentials),
            "Email or password is incorrect.");
  // Another outcome without a text on the sign-in screen; here it shares the sentence of
  // DeleteAccountOutcome::unreachable.
  EXPECT_EQ(reauthorisationOutcomeText(english(), LoginOutcome::unreachable),
            "Couldn't reach the account service. Please try again.");
  // The deletion's own generic sentence, which adds that the account still exists, takes the place
  // of the one for signing in.
  EXPECT_EQ(reauthorisationOutcomeText(english(), LoginOutcome::generic),
            "Something went wrong. Your account was not deleted.");
  // An outcome without a sentence of its own falls back to the generic one, so the confirmation
  // doesn't end in silence.
  EXPECT_EQ(reauthorisationOutcomeText(english(), LoginOutcome::emailNotVerified),
            "Something went wrong. Your account was not deleted.");
}

}  // namespace
}  // namespace vesk::account
