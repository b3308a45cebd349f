#pragma once

#include <optional>

#include <QString>

#include "account/session/delete_account_state.h"
#include "account/session/login_state.h"
#include "account/session/register_state.h"
#include "account/session/register_validation.h"
#include "i18n/app_texts.h"

namespace vesk::account {

// What the sign-in screen says for an outcome; none for the outcomes it shows otherwise (not
// reached: the unreachable notice; not verified: the verification page) and for none.
std::optional<QString> loginOutcomeText(const i18n::AppTexts& texts,
                                        const std::optional<LoginOutcome>& outcome);

// The text under a sign-up field.
QString registerFieldErrorText(const i18n::AppTexts& texts, RegisterFieldError error);
// The text under the sign-up form: the service's own text for a 400 that has one; none unless the
// sign-up ended with an outcome, and none when the service was not reached (the unreachable
// notice shows instead).
std::optional<QString> registerOutcomeText(const i18n::AppTexts& texts, const RegisterState& state);

// What the delete-account screen says for a deletion outcome; none for none.
std::optional<QString> deleteAccountOutcomeText(const i18n::AppTexts& texts,
                                                const std::optional<DeleteAccountOutcome>& outcome);
// What the delete-account screen says when the sign-in that confirms the user (a device without
// a session) ends without success.
QString reauthorisationOutcomeText(const i18n::AppTexts& texts, LoginOutcome outcome);

}  // namespace vesk::account
