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
  auto loading = repository.loadSealedConfig(id, slot);
  auto loaded = co_await std::move(loading);
  if (!loaded && slot == ConfigSlot::standby) {
    logger.warning("no usable [" + foundation::enumName(slot) +
                   "] config; falling back to the primary slot");
    auto removing = preferences.remove(kActiveConfigSlotKey);
    co_await std::move(removing);
    slot = ConfigSlot::primary;
    auto retrying = repository.loadSealedConfig(id, ConfigSlot::primary);
    loaded = co_await std::move(retrying);
  }
  if (!loaded) co_return Out(std::unexpected(std::string(kStoredConfigUnavailable)));
  co_return Out(ActiveConfig{.config = std::move(*loaded), .slot = slot});
}

}  // namespace vesk::profiles
