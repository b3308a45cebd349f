/*
 * Pure decisions behind the hub failover: the functions work from their arguments alone, so
 * loading and saving the stored values is left to the caller. The time rules share isWithin and
 * differ in the span they pass, while the counter rules clamp what they are given.
 */
#include "profiles/refresh/hub_rules.h"

#include <algorithm>

#include "profiles/refresh/refresh_preferences.h"
#include "profiles/refresh/refresh_rules.h"

namespace vesk::profiles {

std::vector<foundation::TimePoint> flipsInWindow(const std::vector<std::string>& stored,
                                                 foundation::TimePoint now) {
  std::vector<foundation::TimePoint> flips;
  for (const auto& text : stored)
    if (const auto time = parseStoredTime(text); time && isWithin(time, now, kFlipWindow))
      flips.push_back(*time);
  return flips;
}

// A missing time counts as outside the backoff, so a hub that never failed its probe is not held
// back.
bool isOutsideBackoff(std::optional<foundation::TimePoint> backoffAt, foundation::TimePoint now) {
  return !isWithin(backoffAt, now, kOfflineBackoff);
}

bool isStandbyLeaseOver(std::optional<foundation::TimePoint> standbySince,
                        foundation::TimePoint now) {
  return !isWithin(standbySince, now, kStandbyLease);
}

// A missing digest or fingerprint, or a different tier, gives false: without a like-for-like pair
// no change can be claimed.
bool primaryHubChanged(const std::optional<std::string>& storedDigest, HubTier storedTier,
                       const std::optional<std::string>& currentFingerprint, HubTier servedTier) {
  return storedDigest && currentFingerprint && servedTier == storedTier &&
         *storedDigest != *currentFingerprint;
}

// With 3 flips in the window a switch may still run; with 4 it may not.
bool failoverAvailable(ConfigSlot slot, HubTier servedTier, bool standbyCached, std::size_t flips) {
  return slot == ConfigSlot::primary && servedTier == HubTier::primary && standbyCached &&
         flips < static_cast<std::size_t>(kMaxFlipsInWindow);
}

// A negative stored value counts as 0, so -7 becomes 1, and 255 stays 255.
std::int64_t countedUp(std::int64_t stored) {
  return std::min(kHubCounterLimit, std::max<std::int64_t>(0, stored) + 1);
}

// With 7 counted and 5 sent, 2 remain for the next report; with 9 sent the result stops at 0.
std::int64_t countedDown(std::int64_t current, std::int64_t sent) {
  return std::max<std::int64_t>(
      0, std::max<std::int64_t>(0, current) - std::max<std::int64_t>(0, sent));
}

}  // namespace vesk::profiles
