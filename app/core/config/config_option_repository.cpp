/*
 * Assembles the VPN options from the preferences and lays a profile's JSON override over them. The
 * repository fetches the options through a callback on each call, so it sees current values
 * without being rebuilt. An override works on the serialised options: they are merged with it and
 * parsed back, and an exception on the way becomes a ConfigOptionFailure.
 */
#include "core/config/config_option_repository.h"

#include <random>

#include "core/config/config_option_preferences.h"
#include "json/bounded_json.h"
#include "preferences/preferences_providers.h"

namespace vesk::core {

foundation::Provider<std::chrono::microseconds> urlTestIntervalProvider(
    "urlTestIntervalProvider", [](foundation::Ref&) -> std::chrono::microseconds {
      std::random_device seed;
      std::uniform_int_distribution<int> draw(0, 20);
      // Both ends of the draw are included, so the interval is 20 to 40 whole minutes; a draw of 7
      // gives 27.
      return std::chrono::minutes(20 + draw(seed));
    });

foundation::Provider<TunnelConfigOption> tunnelConfigOptionProvider(
    "tunnelConfigOptionProvider", [](foundation::Ref& ref) {
      TunnelConfigOption options;
      options.blockAds = ref.watch(blockAdsPreference());
      options.mtu = ref.watch(mtuPreference());
      options.connectionTestUrl = ref.watch(connectionTestUrlPreference());
      options.independentDnsCache = ref.watch(independentDnsCachePreference());
      options.urlTestInterval = ref.watch(urlTestIntervalProvider);
      return options;
    });

ConfigOptionRepository::ConfigOptionRepository(Reader currentOptions)
    : currentOptions_(std::move(currentOptions)) {}

TunnelConfigOption ConfigOptionRepository::getConfigOption() const { return currentOptions_(); }

// Objects merge key by key, and other values, arrays included, are replaced whole. Merging
// {"a":{"y":3}} into {"a":{"x":1,"y":2}} gives {"a":{"x":1,"y":3}}. A null in the override is
// stored as null and doesn't remove the key.
void mergeJsonInto(nlohmann::ordered_json& base, const nlohmann::ordered_json& override) {
  for (const auto& [key, value] : override.items()) {
    auto found = base.find(key);
    if (found != base.end() && found->is_object() && value.is_object())
      mergeJsonInto(*found, value);
    else
      base[key] = value;
  }
}

std::expected<TunnelConfigOption, ConfigOptionFailure>
ConfigOptionRepository::overrideConfigOptions(
    const std::optional<std::string>& profileOverride) const {
  TunnelConfigOption options;
  try {
    options = getConfigOption();
  } catch (const std::exception& error) {
    return std::unexpected(configOptionFailureOf(error));
  }
  try {
    auto json = options.toJson();
    // Text without an opening brace is not taken as an override and leaves the options as they
    // are; once a brace is present, a parse error fails the call.
    if (profileOverride && profileOverride->find('{') != std::string::npos) {
      const auto override = foundation::parseOrderedJsonOrThrow(*profileOverride);
      if (!override.is_object())
        throw ConfigOptionFormatError("a profile override must be a JSON object");
      mergeJsonInto(json, override);
    }
    return TunnelConfigOption::fromJson(json);
  } catch (const std::exception& error) {
    // Bad JSON, a value of the wrong type or out of range: the override is what fails.
    return std::unexpected(configOptionFailureOf(error));
  }
}

foundation::FutureProvider<std::shared_ptr<ConfigOptionRepository>> configOptionRepositoryProvider(
    "configOptionRepositoryProvider",
    [](foundation::Ref& ref) -> QCoro::Task<std::shared_ptr<ConfigOptionRepository>> {
      co_await ref.watchFuture(foundation::sharedPreferencesProvider);
      // The callback runs after this build has ended, so it holds the container instead of ref;
      // the container must outlive the repository.
      auto* container = &ref.container();
      co_return std::make_shared<ConfigOptionRepository>(
          [container] { return container->read(tunnelConfigOptionProvider); });
    });

}  // namespace vesk::core
