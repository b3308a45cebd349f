#include "account/session/register_validation.h"

#include <QRegularExpression>

namespace vesk::account {
namespace {

// The blanks of the address pattern: every white space and line end of the service's own check
// (ECMAScript's \s).
bool isBlank(char16_t unit) {
  switch (unit) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u' ':
    case u'\u00a0':
    case u'\u1680':
    case u'\u2028':
    case u'\u2029':
    case u'\u202f':
    case u'\u205f':
    case u'\u3000':
    case u'\ufeff':
      return true;
    default:
      return unit >= u'\u2000' && unit <= u'\u200a';
  }
}

bool isAddressUnit(char16_t unit) { return unit > 0x1f && unit != u'@' && !isBlank(unit); }

// "^[^\s@\x00-\x1f]+@[^\s@\x00-\x1f]+\.[^\s@\x00-\x1f]+$" over UTF-16 code units.
bool looksLikeAddress(const QString& text) {
  const auto at = text.indexOf(u'@');
  if (at <= 0) return false;
  for (qsizetype i = 0; i < text.size(); ++i)
    if (i != at && !isAddressUnit(text[i].unicode())) return false;
  // The domain holds a dot with text on both sides of it.
  const auto domain = text.mid(at + 1);
  for (qsizetype i = 1; i + 1 < domain.size(); ++i)
    if (domain[i] == u'.') return true;
  return false;
}

}  // namespace

std::optional<RegisterFieldError> validateRegisterEmail(const QString& email) {
  const auto trimmed = email.trimmed();
  if (trimmed.isEmpty()) return RegisterFieldError::emailRequired;
  if (trimmed.size() > kLongestEmail) return RegisterFieldError::emailInvalid;
  if (!looksLikeAddress(trimmed)) return RegisterFieldError::emailInvalid;
  return std::nullopt;
}

std::optional<RegisterFieldError> validatePassword(const QString& password) {
  if (password.isEmpty()) return RegisterFieldError::passwordRequired;
  if (password.size() < kShortestPassword) return RegisterFieldError::passwordTooShort;
  if (password.size() > kLongestPassword) return RegisterFieldError::passwordTooLong;
  return std::nullopt;
}

std::optional<RegisterFieldError> validateDisplayName(const QString& displayName) {
  // \A and \z: a "$" would also match before a final line break.
  static const QRegularExpression kName(
      QRegularExpression::anchoredPattern(QStringLiteral(R"([\p{L}\p{M}\p{N} _\-]+)")));
  const auto trimmed = displayName.trimmed();
  if (trimmed.isEmpty()) return RegisterFieldError::displayNameRequired;
  if (trimmed.size() > kLongestDisplayName) return RegisterFieldError::displayNameTooLong;
  if (!kName.match(trimmed).hasMatch()) return RegisterFieldError::displayNameInvalid;
  return std::nullopt;
}

}  // namespace vesk::account
