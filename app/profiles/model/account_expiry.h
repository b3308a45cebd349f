#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <QDateTime>
#include <nlohmann/json.hpp>

#include "records/record.h"

namespace vesk::profiles {

// The plan details of an expired account, as the subscription service tells them. Its JSON form
// (keys of the same names, times as UTC ISO 8601 texts) goes into the stored account state.
struct AccountExpiry {
  std::optional<std::string> storeStatus;
  std::optional<QDateTime> endedAt;
  std::optional<std::string> renewUrl;
  std::optional<std::string> accountId;
  std::optional<std::string> paymentProvider;
  std::optional<std::string> billingPeriod;
  std::optional<QDateTime> expiresAt;
  std::optional<std::string> manageUrl;

  bool operator==(const AccountExpiry&) const = default;
  static constexpr std::string_view kRecordName = "AccountExpiry";
  // The two addresses can carry account tokens: logs show their scheme and host only.
  static constexpr auto kFields = std::tuple{
      foundation::field("storeStatus", &AccountExpiry::storeStatus),
      foundation::field("endedAt", &AccountExpiry::endedAt),
      foundation::field("renewUrl", &AccountExpiry::renewUrl, foundation::TextMask::address),
      foundation::field("accountId", &AccountExpiry::accountId),
      foundation::field("paymentProvider", &AccountExpiry::paymentProvider),
      foundation::field("billingPeriod", &AccountExpiry::billingPeriod),
      foundation::field("expiresAt", &AccountExpiry::expiresAt),
      foundation::field("manageUrl", &AccountExpiry::manageUrl, foundation::TextMask::address)};
};

// Every key, in declaration order; an absent value is null.
nlohmann::ordered_json accountExpiryToJson(const AccountExpiry& expiry);
// Lenient: a missing key, a null or a value of the wrong kind leaves that field none.
AccountExpiry accountExpiryFromJson(const nlohmann::ordered_json& json);

}  // namespace vesk::profiles
