/*
 * Defines a profile as a variant of a remote and a local record, with the option, traffic and
 * override records nested in them. Each record pairs a defaulted equality with a kFields tuple
 * that names its members for the record support. Both variants share one record name and differ in
 * kVariantName. Members common to both have the same names, which lets generic visitors read them
 * without asking for the variant.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include <QDateTime>

#include "database/sql_value.h"
#include "profiles/model/header_map.h"
#include "records/record.h"

namespace vesk::profiles {

using foundation::field;

// How often the profile is refreshed; kept in the row's update interval column.
struct ProfileOptions {
  // A row without an interval leaves the whole ProfileOptions out instead of storing a zero here.
  foundation::Duration updateInterval{};

  bool operator==(const ProfileOptions&) const = default;
  static constexpr std::string_view kRecordName = "ProfileOptions";
  static constexpr auto kFields =
      std::tuple{field("updateInterval", &ProfileOptions::updateInterval)};
};

// Traffic and expiry of the subscription. The first four fields are always there: a profile
// without any of them has no SubscriptionInfo at all.
struct SubscriptionInfo {
  std::int64_t upload = 0;
  std::int64_t download = 0;
  std::int64_t total = 0;
  // Default-built this is an invalid QDateTime, unlike the counters above, which start at zero.
  QDateTime expire;
  // The optional fields do not decide whether the record exists: a row that has them but lacks one
  // of the four above still yields no SubscriptionInfo.
  std::optional<QDateTime> refillDate;
  std::optional<std::string> webPageUrl;
  std::optional<std::string> supportUrl;

  bool operator==(const SubscriptionInfo&) const = default;
  static constexpr std::string_view kRecordName = "SubscriptionInfo";
  // The defaulted equality picks up a new member by itself, but this tuple is written by hand: a
  // member left out here stays unseen by code that walks the fields.
  static constexpr auto kFields = std::tuple{field("upload", &SubscriptionInfo::upload),
                                             field("download", &SubscriptionInfo::download),
                                             field("total", &SubscriptionInfo::total),
                                             field("expire", &SubscriptionInfo::expire),
                                             field("refillDate", &SubscriptionInfo::refillDate),
                                             field("webPageUrl", &SubscriptionInfo::webPageUrl),
                                             field("supportUrl", &SubscriptionInfo::supportUrl)};
};

// The user's own choices for a profile, kept as JSON in the row (layout version 1).
struct UserOverride {
  // Reads back from a row as 1 whatever integer was stored, because the upgrade step stamps it
  // before the record is built.
  std::int64_t version = 1;
  std::optional<std::string> name;
  // Not optional: a missing or null key in the stored JSON reads as false, that is, updates not
  // disabled.
  bool isAutoUpdateDisable = false;
  // Refresh interval in whole hours.
  std::optional<std::int64_t> updateInterval;
  // Unset differs from false: it is written as a JSON null and read back as unset, so "no choice
  // made" survives a round trip.
  std::optional<bool> enableWarp;
  std::optional<bool> enableFragment;

  bool operator==(const UserOverride&) const = default;
  static constexpr std::string_view kRecordName = "UserOverride";
  static constexpr auto kFields =
      std::tuple{field("version", &UserOverride::version),
                 field("name", &UserOverride::name),
                 field("isAutoUpdateDisable", &UserOverride::isAutoUpdateDisable),
                 field("updateInterval", &UserOverride::updateInterval),
                 field("enableWarp", &UserOverride::enableWarp),
                 field("enableFragment", &UserOverride::enableFragment)};
};

// A profile fetched from a subscription address.
struct RemoteProfile {
  std::string id;
  bool active = false;
  std::string name;
  std::string url;
  QDateTime lastUpdate;
  // Set exactly when the row has an update interval, even one of zero.
  std::optional<ProfileOptions> options;
  std::optional<SubscriptionInfo> subInfo;
  // No map and an empty map are distinct: the first is written as no text, the second as the text
  // of an empty object.
  std::optional<HeaderMap> populatedHeaders;
  std::optional<std::string> profileOverride;
  std::optional<UserOverride> userOverride;
  std::optional<std::string> sourceToken;
  std::optional<std::string> fallbackUrl;
  std::optional<std::string> fallbackSourceToken;

  bool operator==(const RemoteProfile&) const = default;
  static constexpr std::string_view kRecordName = "ProfileEntity";
  static constexpr std::string_view kVariantName = "remote";
  // The address and token fields carry a TextMask. The mask is given field by field, so a new
  // field of that sort needs its own.
  static constexpr auto kFields =
      std::tuple{field("id", &RemoteProfile::id),
                 field("active", &RemoteProfile::active),
                 field("name", &RemoteProfile::name),
                 field("url", &RemoteProfile::url, foundation::TextMask::address),
                 field("lastUpdate", &RemoteProfile::lastUpdate),
                 field("options", &RemoteProfile::options),
                 field("subInfo", &RemoteProfile::subInfo),
                 field("populatedHeaders", &RemoteProfile::populatedHeaders),
                 field("profileOverride", &RemoteProfile::profileOverride),
                 field("userOverride", &RemoteProfile::userOverride),
                 field("sourceToken", &RemoteProfile::sourceToken, foundation::TextMask::secret),
                 field("fallbackUrl", &RemoteProfile::fallbackUrl, foundation::TextMask::address),
                 field("fallbackSourceToken", &RemoteProfile::fallbackSourceToken,
                       foundation::TextMask::secret)};
};

// A profile the user made locally.
struct LocalProfile {
  std::string id;
  bool active = false;
  std::string name;
  QDateTime lastUpdate;
  std::optional<HeaderMap> populatedHeaders;
  // Must keep the type it has in RemoteProfile: profileOverride() returns one reference type for
  // both variants, and a member of another type could bind that reference to a temporary.
  std::optional<std::string> profileOverride;
  std::optional<UserOverride> userOverride;

  bool operator==(const LocalProfile&) const = default;
  static constexpr std::string_view kRecordName = "ProfileEntity";
  static constexpr std::string_view kVariantName = "local";
  static constexpr auto kFields =
      std::tuple{field("id", &LocalProfile::id),
                 field("active", &LocalProfile::active),
                 field("name", &LocalProfile::name),
                 field("lastUpdate", &LocalProfile::lastUpdate),
                 field("populatedHeaders", &LocalProfile::populatedHeaders),
                 field("profileOverride", &LocalProfile::profileOverride),
                 field("userOverride", &LocalProfile::userOverride)};
};

// The subscription profile: remote or local.
using ProfileEntity = std::variant<RemoteProfile, LocalProfile>;

// The reference points into `profile`; do not keep it past the profile's life or take it from a
// temporary.
const std::string& profileId(const ProfileEntity& profile);
const std::string& profileName(const ProfileEntity& profile);
// The remote variant, or null.
const RemoteProfile* asRemote(const ProfileEntity& profile);
// With no override set this is still a valid reference, to an empty optional.
const std::optional<std::string>& profileOverride(const ProfileEntity& profile);
// The value of a subscription header kept with the profile, trimmed; none when absent, empty or
// not a text.
std::optional<std::string> profileHeader(const ProfileEntity& profile, std::string_view name);

}  // namespace vesk::profiles
