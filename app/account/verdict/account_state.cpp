/*
 * Renders account verdicts as short texts for logs, with absent values written as "null" and the
 * manage address cut down to its host.
 */
#include "account/verdict/account_state.h"

#include <QUrl>

namespace vesk::account {
namespace {

std::string orNull(const std::optional<std::string>& text) { return text.value_or("null"); }

// Drops path and query. An address that has no host gives an empty text, while an absent one gives
// "null".
std::string hostOf(const std::optional<std::string>& url) {
  if (!url) return "null";
  return QUrl(QString::fromStdString(*url)).host().toStdString();
}

}  // namespace

std::string AccountExpired::toText() const {
  return "AccountExpired(" + accountExpiryText(details) + ", since " + isoText(since) + ")";
}

std::string AccountUnavailable::toText() const {
  return "AccountUnavailable(" + code + ", since " + isoText(since) + ")";
}

bool isAccountActive(const AccountState& state) {
  return std::holds_alternative<AccountActive>(state);
}

std::string accountStateText(const AccountState& state) {
  // Every alternative of AccountState must offer toText(), or this does not compile.
  return std::visit([](const auto& variant) { return variant.toText(); }, state);
}

std::string accountExpiryText(const AccountExpiry& expiry) {
  // With all four fields absent the text is "AccountExpiry(null, null, null, null)".
  return "AccountExpiry(" + orNull(expiry.paymentProvider) + ", " + orNull(expiry.billingPeriod) +
         ", " + (expiry.expiresAt ? isoText(*expiry.expiresAt) : std::string("null")) + ", " +
         hostOf(expiry.manageUrl) + ")";
}

}  // namespace vesk::account
