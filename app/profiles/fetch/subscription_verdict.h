#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "database/sql_value.h"
#include "profiles/fetch/answer_headers.h"
#include "profiles/model/account_expiry.h"

namespace vesk::profiles {

// The subscription has expired (4011; 4010 without an account code or with ACCOUNT_EXPIRED).
struct SubscriptionExpiredVerdict {
  AccountExpiry details;
  // A 4010 without an account code: an older service's answer.
  bool legacy = false;
  // The body's renewed import link (4010 only).
  std::optional<std::string> newUrl;
  bool operator==(const SubscriptionExpiredVerdict&) const = default;
};

// The account is not served (4012; 4010 with another account code).
struct SubscriptionUnavailableVerdict {
  std::string code;
  std::optional<foundation::Duration> retryAfter;
  bool operator==(const SubscriptionUnavailableVerdict&) const = default;
};

using SubscriptionVerdict =
    std::variant<SubscriptionExpiredVerdict, SubscriptionUnavailableVerdict>;

// What an answer body says when it is a JSON error object with "error_code" 4010, 4011 or 4012;
// none for a configuration (anything else, other codes included).
std::optional<SubscriptionVerdict> classifySubscriptionError(std::string_view content,
                                                             const AnswerHeaders& headers);

// "retry_after" of the body, else the header subscription-retry-after: 1 s to 24 h, else none.
std::optional<foundation::Duration> readRetryAfter(const nlohmann::json& body,
                                                   const AnswerHeaders& headers);
// The plan details: each field from the body, else from its subscription-* header.
AccountExpiry readAccountExpiry(const nlohmann::json& body, const AnswerHeaders& headers);

}  // namespace vesk::profiles
