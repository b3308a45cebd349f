/*
 * Runs the three registration field checks (email, password, display name) over tables of inputs.
 * A row goes from its table through GetParam() into one validate function, and the returned
 * optional is compared with the row's expected error, where nullopt means the text is accepted.
 * The suites share only the row type and keep no state, so rows can be added or reordered freely.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "account/session/register_validation.h"

namespace vesk::account {
namespace {

using Error = std::optional<RegisterFieldError>;

// One table row. `name` becomes the suffix of the generated test's name, so it has to be unique
// within its table and made of letters and digits only.
struct FieldCase {
  const char* name;
  QString text;
  Error expected;
};

class EmailCheckTest : public ::testing::TestWithParam<FieldCase> {};
TEST_P(EmailCheckTest, Checks) {
  EXPECT_EQ(validateRegisterEmail(GetParam().text), GetParam().expected);
}

// A well-formed address of exactly `length` code units.
QString addressOfLength(int length) {
  // The domain part takes 12 code units, so a length of 254 gives 242 letters before it. Lengths
  // of 12 or less would leave nothing before the at sign.
  const QString domain = QStringLiteral("@example.com");
  return QString(length - domain.size(), u'a') + domain;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, EmailCheckTest,
    ::testing::Values(
        FieldCase{"Plain", "ana@vesk.test", std::nullopt},
        FieldCase{"TrimmedFirst", "  ana@vesk.test\t", std::nullopt},
        FieldCase{"Empty", "", RegisterFieldError::emailRequired},
        FieldCase{"BlanksOnly", "   ", RegisterFieldError::emailRequired},
        FieldCase{"Length254IsMatched", addressOfLength(254), std::nullopt},
        FieldCase{"Length255IsTooLong", addressOfLength(255), RegisterFieldError::emailInvalid},
        FieldCase{"NoDotAfterTheAt", "ana@localhost", RegisterFieldError::emailInvalid},
        FieldCase{"DotAtTheEnd", "ana@vesk.", RegisterFieldError::emailInvalid},
        FieldCase{"DotRightAfterTheAt", "ana@.test", RegisterFieldError::emailInvalid},
        FieldCase{"DotsInsideTheDomain", "ana@mail.vesk.test", std::nullopt},
        FieldCase{"ASpace", "ana maria@vesk.test", RegisterFieldError::emailInvalid},
        FieldCase{"ANoBreakSpace", QString::fromUtf8("ana\u00a0m@vesk.test"),
                  RegisterFieldError::emailInvalid},
        FieldCase{"AControlCharacter", QString::fromUtf8("ana\x01@vesk.test"),
                  RegisterFieldError::emailInvalid},
        FieldCase{"TwoAts", "ana@b@vesk.test", RegisterFieldError::emailInvalid},
        FieldCase{"NothingBeforeTheAt", "@vesk.test", RegisterFieldError::emailInvalid},
        FieldCase{"NonAsciiLetters", QString::fromUtf8("zoë@vesk.test"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

class PasswordCheckTest : public ::testing::TestWithParam<FieldCase> {};
TEST_P(PasswordCheckTest, Checks) {
  EXPECT_EQ(validatePassword(GetParam().text), GetParam().expected);
}

// Both bounds are inclusive: 10 and 128 pass, 9 and 129 fail. Ten blanks pass, so trimming
// passwords the way emails are trimmed would break that row.
INSTANTIATE_TEST_SUITE_P(
    Passwords, PasswordCheckTest,
    ::testing::Values(FieldCase{"Empty", "", RegisterFieldError::passwordRequired},
                      FieldCase{"Nine", QString(9, u'x'), RegisterFieldError::passwordTooShort},
                      FieldCase{"Ten", QString(10, u'x'), std::nullopt},
                      FieldCase{"TenBlanksAreNotTrimmed", QString(10, u' '), std::nullopt},
                      FieldCase{"OneHundredTwentyEight", QString(128, u'x'), std::nullopt},
                      FieldCase{"OneHundredTwentyNine", QString(129, u'x'),
                                RegisterFieldError::passwordTooLong}),
    [](const auto& info) { return std::string(info.param.name); });

class DisplayNameCheckTest : public ::testing::TestWithParam<FieldCase> {};
TEST_P(DisplayNameCheckTest, Checks) {
  EXPECT_EQ(validateDisplayName(GetParam().text), GetParam().expected);
}

// Blanks alone count as missing, yet a space between words is fine. The script row holds an
// underscore and Devanagari combining marks, so a rule that allowed letters and digits alone would
// reject it.
INSTANTIATE_TEST_SUITE_P(
    Names, DisplayNameCheckTest,
    ::testing::Values(
        FieldCase{"Plain", "Ana", std::nullopt},
        FieldCase{"BlanksOnly", "   ", RegisterFieldError::displayNameRequired},
        FieldCase{"OneHundred", QString(100, u'n'), std::nullopt},
        FieldCase{"OneHundredOne", QString(101, u'n'), RegisterFieldError::displayNameTooLong},
        FieldCase{"AccentsHyphenSpaceDigit", QString::fromUtf8("Zoë-Ána 2"), std::nullopt},
        FieldCase{"OtherScriptsAndMarks", QString::fromUtf8("مریم_李 नमस्ते"), std::nullopt},
        FieldCase{"ADot", "Ana.M", RegisterFieldError::displayNameInvalid},
        FieldCase{"AFinalLineBreakInside", "Ana\nB", RegisterFieldError::displayNameInvalid},
        FieldCase{"AnEmoji", QString::fromUtf8("Ana 🙂"),
                  RegisterFieldError::displayNameInvalid}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::account
