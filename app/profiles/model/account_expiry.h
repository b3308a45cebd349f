#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <QDateTime>

#include "records/record.h"

namespace vesk::profiles {

// The plan details of an expired account, as the subscription service tells them. The account
// verdict keeps them, in its stored record's JSON form.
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
  // The two addresses can carry account tokens: logs show their scheme and host only; the
  // account id never shows.
  static constexpr auto kFields = std::tuple{
      foundation::field("storeStatus", &AccountExpiry::storeStatus),
      foundation::field("endedAt", &AccountExpiry::endedAt),
      foundation::field("renewUrl", &AccountExpiry::renewUrl, foundation::TextMask::address),
      foundation::field("accountId", &AccountExpiry::accountId, foundation::TextMask::secret),
      foundation::field("paymentProvider", &AccountExpiry::paymentProvider),
      foundation::field("billingPeriod", &AccountExpiry::billingPeriod),
      foundation::field("expiresAt", &AccountExpiry::expiresAt),
      foundation::field("manageUrl", &AccountExpiry::manageUrl, foundation::TextMask::address)};
};

}  // namespace vesk::profiles
