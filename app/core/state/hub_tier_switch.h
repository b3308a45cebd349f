#pragma once

#include <optional>

#include <QDateTime>

#include "profiles/config/config_slot.h"

namespace vesk::core {

// The profile header that names the tier the subscription service serves from.
inline constexpr char kHubTierHeader[] = "subscription-hub-tier";

// Whether a running tunnel should move to the tier the service now serves: never when it runs on
// that tier already; a move back to primary waits until 6 hours after the last tier-driven
// reconnect (a last switch in the future waits too); a move to standby is due at once.
bool isHubSwitchDue(profiles::HubTier applied, profiles::HubTier served,
                    const std::optional<QDateTime>& lastSwitch, const QDateTime& now);

}  // namespace vesk::core
