#pragma once

#include <expected>
#include <string>

#include <qcoro/qcorotask.h>

#include "logging/logger.h"
#include "preferences/shared_preferences.h"
#include "profiles/config/config_slot.h"

namespace vesk::profiles {

class ProfileRepository;

// The configuration the core is started with, and the slot it came from.
struct ActiveConfig {
  std::string config;
  ConfigSlot slot = ConfigSlot::primary;
};

// The failure text when neither slot gives a usable configuration.
inline constexpr char kStoredConfigUnavailable[] =
    "stored configuration is unavailable; refresh the subscription";

// The configuration of the slot the preference active_config_slot names. An unusable standby
// configuration falls back to the primary one and clears the preference; the fall-back is logged
// on `logger` (the caller's). Fails with kStoredConfigUnavailable when no slot is usable.
QCoro::Task<std::expected<ActiveConfig, std::string>> resolveActiveConfig(
    foundation::SharedPreferences& preferences, ProfileRepository& repository, std::string id,
    foundation::Logger logger);

}  // namespace vesk::profiles
