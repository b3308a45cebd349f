/*
 * Decides from the times passed in whether something is due, without reading the clock or keeping
 * state, so equal arguments give equal answers.
 */
#include "profiles/refresh/refresh_rules.h"

namespace vesk::profiles {

bool isWithin(std::optional<foundation::TimePoint> since, foundation::TimePoint now,
              std::chrono::microseconds span) {
  if (!since) return false;
  const auto passed = now - *since;
  // With a span of 1 h, 59 minutes passed is within and exactly 1 h is not.
  return passed >= std::chrono::microseconds(0) && passed < span;
}

bool isRefreshTooSoon(std::optional<foundation::TimePoint> previousRun, foundation::TimePoint now) {
  // After a run at 12:00, 12:14 is too soon and 12:15 is not; unlike in isWithin(), a previous run
  // in the future holds the cycle back.
  return previousRun && *previousRun + kRefreshCycle > now;
}

bool isProfileRefreshDue(const RemoteProfile& profile, foundation::TimePoint now) {
  if (!profile.options) return false;
  if (!profile.lastUpdate.isValid()) return true;
  const foundation::TimePoint updated{
      std::chrono::milliseconds(profile.lastUpdate.toMSecsSinceEpoch())};
  // A last update in the future makes the difference negative, which stays below any interval of
  // zero or more.
  return now - updated >= profile.options->updateInterval;
}

bool isStandbyCacheDue(std::optional<foundation::TimePoint> cachedAt,
                       std::optional<foundation::TimePoint> attemptedAt,
                       foundation::TimePoint now) {
  if (isWithin(attemptedAt, now, kStandbyAttemptGap)) return false;
  if (isWithin(cachedAt, now, kStandbyCacheAge)) return false;
  return true;
}

}  // namespace vesk::profiles
