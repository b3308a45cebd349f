/*
 * Decides whether a change of tier calls for a switch, from its arguments alone; the caller
 * supplies the clock.
 */
#include "core/state/hub_tier_switch.h"

#include <chrono>

namespace vesk::core {

namespace {
constexpr std::chrono::milliseconds kDwellFloor = std::chrono::hours(6);
}  // namespace

bool isHubSwitchDue(profiles::HubTier applied, profiles::HubTier served,
                    const std::optional<QDateTime>& lastSwitch, const QDateTime& now) {
  if (applied == served) return false;
  // Without a last switch there is no wait. After 5 h 59 min the difference is 21,540,000 ms,
  // below the floor of 21,600,000, so the switch is held back; at exactly 6 hours it is due.
  if (served != profiles::HubTier::standby && lastSwitch &&
      lastSwitch->msecsTo(now) < kDwellFloor.count())
    return false;
  return true;
}

}  // namespace vesk::core
