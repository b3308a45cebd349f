/*
 * Sorts an answer body into an expired verdict, an unavailable verdict or none, and gathers the
 * details that go with it. classifySubscriptionError runs a cheap text check, then the full parse,
 * then switches on the numeric error code; the account code changes the kind of verdict only for
 * 4010. The detail readers share one pattern: a usable body field wins, otherwise the matching
 * header is asked, and range or form checks run on whichever was picked. A detail that fails its
 * check is left out and does not change the verdict.
 */
#include "profiles/fetch/subscription_verdict.h"

#include <QTimeZone>

#include "json/bounded_json.h"
#include "profiles/links/import_link.h"

namespace vesk::profiles {
namespace {

using Json = nlohmann::json;

// Inclusive limit: 86400 is still accepted, 86401 gives none.
constexpr std::int64_t kMaxRetryAfterSeconds = 24 * 3600;
// Epoch values up to this are seconds; larger ones are milliseconds.
constexpr std::int64_t kLargestSeconds = 100'000'000'000;

// The pointer leads into `body`, so it holds only while the body lives unchanged. A missing key
// gives null, while a key set to JSON null gives a pointer to that null; callers must check the
// type too.
const Json* member(const Json& body, const char* key) {
  const auto found = body.find(key);
  return found == body.end() ? nullptr : &*found;
}

// A value of another type and a string of blanks both count as missing, which lets detailText move
// on to the header.
std::optional<std::string> bodyText(const Json& body, const char* key) {
  const auto* value = member(body, key);
  if (!value || !value->is_string()) return std::nullopt;
  auto text = trimmedCopy(value->get<std::string>());
  if (text.empty()) return std::nullopt;
  return text;
}

// A body value that is no whole number falls through to the header. One that can be read is final,
// even if the caller then finds it out of range: a body "retry_after" of 0 gives none although the
// header may say 60.
std::optional<std::int64_t> bodyOrHeaderNumber(const Json& body, const char* key,
                                               const AnswerHeaders& headers, const char* header) {
  if (const auto* value = member(body, key))
    if (auto number = wholeNumberOf(*value)) return number;
  if (const auto text = answerHeaderText(headers, header)) return parseWholeNumber(*text);
  return std::nullopt;
}

std::optional<std::string> detailText(const Json& body, const char* key,
                                      const AnswerHeaders& headers, const char* header) {
  if (auto text = bodyText(body, key)) return text;
  return answerHeaderText(headers, header);
}

std::optional<QDateTime> detailTime(const Json& body, const char* key, const AnswerHeaders& headers,
                                    const char* header) {
  const auto number = bodyOrHeaderNumber(body, key, headers, header);
  if (!number || *number <= 0) return std::nullopt;
  // 1700000000 is within the limit and becomes 1700000000000, while 1700000000000 is above it and
  // is kept as it is. The product is at most 10^14, so it cannot overflow.
  const auto millis = *number <= kLargestSeconds ? *number * 1000 : *number;
  const auto time = QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc());
  if (!time.isValid()) return std::nullopt;
  return time;
}

std::optional<std::string> detailUrl(const Json& body, const char* key,
                                     const AnswerHeaders& headers, const char* header) {
  // The source is chosen before the address is checked, so a body address that is refused below is
  // not replaced by the header's.
  auto text = detailText(body, key, headers, header);
  if (!text) return std::nullopt;
  // An authority without a host, such as ":443", is refused. The scheme may have any letter case,
  // and the text is returned as written.
  const auto parts = splitUri(*text);
  if (!parts || foundation::lowerAscii(parts->scheme) != "https" || !parts->authority ||
      authorityHost(*parts->authority).empty())
    return std::nullopt;
  return text;
}

// Only a JSON object that names error_code can be an error body; a configuration is not parsed
// twice just to find that out. (A key spelled with \u escapes still gets the full parse.)
bool mayBeErrorBody(std::string_view content) {
  // Skips the four blanks JSON allows before a value. Passing this check proves nothing yet, since
  // the name may sit in a nested object or a string; the parse and the top-level lookup decide.
  const auto first = content.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || content[first] != '{') return false;
  return content.find("error_code") != std::string_view::npos ||
         content.find("\\u") != std::string_view::npos;
}

}  // namespace

std::optional<foundation::Duration> readRetryAfter(const Json& body, const AnswerHeaders& headers) {
  const auto seconds = bodyOrHeaderNumber(body, "retry_after", headers, "subscription-retry-after");
  if (!seconds || *seconds < 1 || *seconds > kMaxRetryAfterSeconds) return std::nullopt;
  return std::chrono::seconds(*seconds);
}

AccountExpiry readAccountExpiry(const Json& body, const AnswerHeaders& headers) {
  // Designated initializers must follow the order in which AccountExpiry declares its fields, so a
  // new field has to go in at the matching place.
  return AccountExpiry{
      .storeStatus = detailText(body, "store_status", headers, "subscription-store-status"),
      .endedAt = detailTime(body, "ended_at", headers, "subscription-ended-at"),
      .renewUrl = detailUrl(body, "renew_url", headers, "subscription-renew-url"),
      .accountId = detailText(body, "account_id", headers, "subscription-account-id"),
      .paymentProvider =
          detailText(body, "payment_provider", headers, "subscription-payment-provider"),
      .billingPeriod = detailText(body, "billing_period", headers, "subscription-billing-period"),
      .expiresAt = detailTime(body, "expires_at", headers, "subscription-expire-date"),
      .manageUrl = detailUrl(body, "manage_url", headers, "subscription-manage-url")};
}

std::optional<SubscriptionVerdict> classifySubscriptionError(std::string_view content,
                                                             const AnswerHeaders& headers) {
  if (!mayBeErrorBody(content)) return std::nullopt;
  const auto parsed = foundation::parseJson(content);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& body = *parsed;
  const auto* codeValue = member(body, "error_code");
  if (!codeValue) return std::nullopt;
  const auto code = wholeNumberOf(*codeValue);
  if (!code) return std::nullopt;
  // Body first, then header. Whether both are missing matters for 4010, so the optional is kept
  // instead of a default text.
  auto accountCode = bodyText(body, "code");
  if (!accountCode) accountCode = answerHeaderText(headers, "subscription-account-code");

  switch (*code) {
    case 4011:
      return SubscriptionExpiredVerdict{.details = readAccountExpiry(body, headers)};
    case 4010:
      // No account code gives an expired verdict with legacy set; exactly "ACCOUNT_EXPIRED" gives
      // one without it. The comparison heeds letter case.
      if (!accountCode || *accountCode == "ACCOUNT_EXPIRED")
        return SubscriptionExpiredVerdict{.details = readAccountExpiry(body, headers),
                                          .legacy = !accountCode,
                                          .newUrl = bodyText(body, "new_url")};
      // The branch above took the empty case, so accountCode holds a value here.
      return SubscriptionUnavailableVerdict{.code = *accountCode,
                                            .retryAfter = readRetryAfter(body, headers)};
    case 4012:
      // 4012 settles the verdict alone; the account code is only passed on, with "UNKNOWN" when
      // neither body nor header has one.
      return SubscriptionUnavailableVerdict{.code = accountCode.value_or("UNKNOWN"),
                                            .retryAfter = readRetryAfter(body, headers)};
    default:
      return std::nullopt;
  }
}

}  // namespace vesk::profiles
