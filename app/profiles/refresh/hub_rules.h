#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "profiles/config/config_slot.h"

namespace vesk::profiles {

using namespace std::chrono_literals;

// The limits of the hub failover.
inline constexpr std::chrono::hours kFlipWindow = 24h;
inline constexpr int kMaxFlipsInWindow = 4;
inline constexpr std::chrono::hours kOfflineBackoff = 1h;
inline constexpr std::chrono::hours kStandbyLease = 12h;
inline constexpr std::chrono::seconds kProbeRetryDelay = 5s;
inline constexpr std::chrono::seconds kHealthConfirmDelay = 30s;
inline constexpr std::int64_t kHubCounterLimit = 255;

// The switches to the standby hub of the last 24 hours, from the stored texts, in stored order;
// texts that are no date-time, and times in the future, are dropped.
std::vector<foundation::TimePoint> flipsInWindow(const std::vector<std::string>& stored,
                                                 foundation::TimePoint now);
// False for an hour after the standby hub failed its probe; a time in the future holds nothing.
bool isOutsideBackoff(std::optional<foundation::TimePoint> backoffAt, foundation::TimePoint now);
// The standby leg has lasted its 12 hours, or its start is missing, unreadable or in the future.
bool isStandbyLeaseOver(std::optional<foundation::TimePoint> standbySince,
                        foundation::TimePoint now);
// The primary hub's servers changed under the same served tier since the switch.
bool primaryHubChanged(const std::optional<std::string>& storedDigest, HubTier storedTier,
                       const std::optional<std::string>& currentFingerprint, HubTier servedTier);
// Whether a switch to the standby hub may run.
bool failoverAvailable(ConfigSlot slot, HubTier servedTier, bool standbyCached, std::size_t flips);

// One more check, at most 255.
std::int64_t countedUp(std::int64_t stored);
// The counter after a report that carried `sent` of it, keeping what was counted meanwhile.
std::int64_t countedDown(std::int64_t current, std::int64_t sent);

}  // namespace vesk::profiles
