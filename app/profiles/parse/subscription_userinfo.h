#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "profiles/model/profile_entity.h"

namespace vesk::profiles {

// A header value that cannot be read at all (a subscription-userinfo item without "=").
class SubscriptionHeaderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The total when the service gives none or 0: more than anyone can use (1 PiB + 1).
inline constexpr std::int64_t kUnlimitedTotal = 1'099'511'627'776'001;
// The expiry when the service gives none or 0, in seconds after 1970.
inline constexpr std::int64_t kNeverExpires = 92'233'720'368;

// "upload=<bytes>; download=<bytes>; total=<bytes>; expire=<seconds since 1970>". Upload and
// download need numbers and total and expire need their names, else none. Throws
// SubscriptionHeaderError for an item without "=" (a trailing ";" included).
std::optional<SubscriptionInfo> parseSubscriptionUserinfo(std::string_view text);

}  // namespace vesk::profiles
