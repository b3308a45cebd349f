/*
 * Picks the configuration text to start the core with: the slot preference chooses what the
 * repository loads, and a failed standby load is retried once with the primary slot.
 */
#include "profiles/config/active_config.h"

#include "preferences/preferences_providers.h"
#include "profiles/data/profile_repository.h"

namespace vesk::profiles {

QCoro::Task<std::expected<ActiveConfig, std::string>> resolveActiveConfig(
    foundation::SharedPreferences& preferences, ProfileRepository& repository, std::string id,
    foundation::Logger logger) {
  using Out = std::expected<ActiveConfig, std::string>;
  ConfigSlot slot =
      configSlotFromText(foundation::readPreferenceString(preferences, kActiveConfigSlotKey));
  auto loaded = co_await repository.loadSealedConfig(id, slot);
  if (!loaded && slot == ConfigSlot::standby) {
    logger.warning("no usable [" + foundation::enumName(slot) +
                   "] config; falling back to the primary slot");
    // The preference goes before the retry, so it stays cleared even when the primary slot fails
    // too, and the next call starts at primary.
    co_await preferences.remove(kActiveConfigSlotKey);
    slot = ConfigSlot::primary;
    loaded = co_await repository.loadSealedConfig(id, ConfigSlot::primary);
  }
  if (!loaded) co_return Out(std::unexpected(std::string(kStoredConfigUnavailable)));
  co_return Out(ActiveConfig{.config = std::move(*loaded), .slot = slot});
}

}  // namespace vesk::profiles
