#pragma once

#include <optional>

#include <QString>

#include "records/enum_names.h"

namespace vesk::account {

// Why a field of the sign-up form cannot be sent.
VESK_ENUM(RegisterFieldError, emailRequired, emailInvalid, passwordRequired, passwordTooShort,
          passwordTooLong, displayNameRequired, displayNameTooLong, displayNameInvalid)

// Lengths are counted in UTF-16 code units.
inline constexpr int kLongestEmail = 254;
inline constexpr int kShortestPassword = 10;
inline constexpr int kLongestPassword = 128;
inline constexpr int kLongestDisplayName = 100;

// Trimmed: required, at most 254, then one "@" with text before it and a dot inside the text
// after it, none of it blank, "@" or a control character.
std::optional<RegisterFieldError> validateRegisterEmail(const QString& email);
// Not trimmed: required, 10 to 128 of any characters.
std::optional<RegisterFieldError> validatePassword(const QString& password);
// Trimmed: required, at most 100, letters, combining marks and digits of any script, space, "_"
// and "-".
std::optional<RegisterFieldError> validateDisplayName(const QString& displayName);

}  // namespace vesk::account
