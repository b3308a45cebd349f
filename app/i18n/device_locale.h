#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "i18n/app_locale.h"

namespace vesk::i18n {

// The device's preferred locale as its codes; the script and the country may be absent.
struct DeviceLocale {
  std::string language = "und";
  std::optional<std::string> script;
  std::optional<std::string> country;

  bool operator==(const DeviceLocale&) const = default;
};

// Reads a locale tag ("zh-Hans-CN", "pt_BR", "de"); a tag without a language ("", "C", "POSIX")
// gives the undetermined language "und".
DeviceLocale parseLocaleTag(std::string_view tag);

// The first preferred locale of the platform's UI languages.
DeviceLocale systemDeviceLocale();

// The current form of a deprecated language or country code; other codes unchanged.
std::string renewedLanguageCode(std::string_view language);
std::string renewedCountryCode(std::string_view country);

// The member that best matches `device`, `en` when none does.
AppLocale resolveDeviceLocale(const DeviceLocale& device);
// The same for the platform's own locale.
AppLocale resolveDeviceLocale();

}  // namespace vesk::i18n
