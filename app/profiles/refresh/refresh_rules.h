#pragma once

#include <chrono>
#include <optional>

#include "clock/clock.h"
#include "profiles/model/profile_entity.h"

namespace vesk::profiles {

using namespace std::chrono_literals;

// The times the periodic refresh keeps to.
inline constexpr std::chrono::minutes kRefreshCycle = 15min;
inline constexpr std::chrono::minutes kRefreshRunTimeout = 5min;
inline constexpr std::chrono::minutes kRefreshMinimumCycle = 5min;
inline constexpr std::chrono::hours kRefreshLongestSleep = 3h;
inline constexpr std::chrono::hours kStandbyAttemptGap = 1h;
inline constexpr std::chrono::hours kStandbyCacheAge = 24h;

// Whether `now` lies from 0 up to (not including) `span` after `since`; a time in the future is
// not within, so it never holds anything back.
bool isWithin(std::optional<foundation::TimePoint> since, foundation::TimePoint now,
              std::chrono::microseconds span);

// A regular cycle that comes less than 15 minutes after the previous one ended stops at once.
bool isRefreshTooSoon(std::optional<foundation::TimePoint> previousRun, foundation::TimePoint now);
// The profile's own interval has run out (a profile without one is never due; a last update in
// the future neither).
bool isProfileRefreshDue(const RemoteProfile& profile, foundation::TimePoint now);
// The standby configuration is fetched again unless it was tried within the hour or cached within
// the day.
bool isStandbyCacheDue(std::optional<foundation::TimePoint> cachedAt,
                       std::optional<foundation::TimePoint> attemptedAt, foundation::TimePoint now);

}  // namespace vesk::profiles
