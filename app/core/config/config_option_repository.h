#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/config/config_option_failure.h"
#include "core/config/tunnel_config_option.h"
#include "providers/providers_fwd.h"

namespace vesk::core {

// The test interval of this run: 20 to 40 whole minutes, drawn once when built.
extern foundation::Provider<std::chrono::microseconds> urlTestIntervalProvider;

// The current VPN options: the fixed defaults, four preferences and the test interval. Rebuilt
// when one of those changes. Needs the preference store to be open.
extern foundation::Provider<TunnelConfigOption> tunnelConfigOptionProvider;

// The current options and a profile's override of them.
class ConfigOptionRepository {
 public:
  using Reader = std::function<TunnelConfigOption()>;
  explicit ConfigOptionRepository(Reader currentOptions);

  TunnelConfigOption getConfigOption() const;

  // The current options with `profileOverride` (a JSON object) deep-merged into their JSON form.
  // A text without "{" is ignored. Never throws.
  std::expected<TunnelConfigOption, ConfigOptionFailure> overrideConfigOptions(
      const std::optional<std::string>& profileOverride) const;

 private:
  Reader currentOptions_;
};

// Deep merge: objects merge key by key, anything else replaces the base's value.
void mergeJsonInto(nlohmann::ordered_json& base, const nlohmann::ordered_json& override);

// Waits for the preference store, then gives the repository.
extern foundation::FutureProvider<std::shared_ptr<ConfigOptionRepository>>
    configOptionRepositoryProvider;

}  // namespace vesk::core
