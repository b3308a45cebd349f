#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/enum_names.h"

namespace vesk::profiles {

// Which stored configuration of a profile the core runs: the primary hub's or the cached one of
// the standby hub.
VESK_ENUM(ConfigSlot, primary, standby)
// The tier the subscription service says it serves.
VESK_ENUM(HubTier, primary, standby)

// The preference that says which slot the core runs ("standby", or absent for primary).
inline constexpr char kActiveConfigSlotKey[] = "active_config_slot";

// "standby" (trimmed, any letter case) gives standby; anything else, none included, primary.
ConfigSlot configSlotFromText(const std::optional<std::string>& text);
// The same rule for the tier a subscription answer names.
HubTier hubTierFromText(const std::optional<std::string>& text);

}  // namespace vesk::profiles
