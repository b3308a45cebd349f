#pragma once

#include <optional>
#include <string>

#include <QDateTime>

#include "preferences/preferences_providers.h"

namespace vesk::core {

// Whether the user (or a profile change while connected) started the connection; kept for the
// record, nothing reads it.
inline constexpr char kStartedByUserKey[] = "started_by_user";
const foundation::NotifierProvider<foundation::PreferenceNotifier<bool>>& startedByUserPreference();

// The hub tier the core was last started for ("primary" or "standby"), and when the tier check
// last reconnected.
inline constexpr char kHubTierAppliedKey[] = "hub_tier_applied";
inline constexpr char kHubTierLastSwitchKey[] = "hub_tier_last_switch";
// When the hub failover moved to the standby slot.
inline constexpr char kHubStandbySinceKey[] = "hub_standby_since";

// A time kept in the preferences: ISO 8601 in local time without a zone, with milliseconds.
std::string localTimeText(const QDateTime& time);
// The time of such a text; none for a missing text or one that does not parse.
std::optional<QDateTime> readLocalTime(const std::optional<std::string>& text);

}  // namespace vesk::core
