#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "providers/providers_fwd.h"
#include "records/record.h"

namespace vesk::foundation {

VESK_ENUM(Environment, dev, prod)
VESK_ENUM(Release, general, googlePlay)

// The key text of a release market, as the build's release setting names it.
std::string releaseKey(Release release);
// The release whose key equals the build's setting; general when none does.
Release currentRelease();

struct AppInfoEntity {
  std::string name;
  std::string version;
  std::string buildNumber;
  Release release = Release::general;
  std::string operatingSystem;
  std::string operatingSystemVersion;
  Environment environment = Environment::prod;

  bool operator==(const AppInfoEntity&) const = default;
  static constexpr std::string_view kRecordName = "AppInfoEntity";
  static constexpr auto kFields =
      std::tuple{field("name", &AppInfoEntity::name),
                 field("version", &AppInfoEntity::version),
                 field("buildNumber", &AppInfoEntity::buildNumber),
                 field("release", &AppInfoEntity::release),
                 field("operatingSystem", &AppInfoEntity::operatingSystem),
                 field("operatingSystemVersion", &AppInfoEntity::operatingSystemVersion),
                 field("environment", &AppInfoEntity::environment)};
};

// The operating system's name as the app reports it ("windows" on Windows).
std::string operatingSystemName();

// Builds the app information from the package information; throws when it is missing.
AppInfoEntity loadAppInfo(Environment environment);

// No value of its own: start-up overrides it; a plain read fails with "override
// environmentProvider".
extern Provider<Environment> environmentProvider;
// The launch arguments without the program name; empty unless overridden.
extern Provider<std::vector<std::string>> launchArgsProvider;
extern FutureProvider<AppInfoEntity> appInfoProvider;

}  // namespace vesk::foundation
