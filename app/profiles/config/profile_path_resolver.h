#pragma once

#include <string>

#include <QString>

#include "profiles/config/config_slot.h"
#include "providers/providers_fwd.h"

namespace vesk::profiles {

// Where a profile's configuration files live: the `configs` folder under dataDir.
struct ProfilePathResolver {
  QString dataDir;

  QString configsDirectory() const;
  // configs/<stem>.enc
  QString sealedConfigFile(const std::string& stem) const;
  // The id for primary, "<id>.standby" for standby; also the associated data of the seal.
  static std::string slotStem(const std::string& id, ConfigSlot slot);
  QString configFileForSlot(const std::string& id, ConfigSlot slot) const;
  // configs/<id>.json and configs/<id>.tmp.json of an older layout.
  QString legacyPlainConfigFile(const std::string& id) const;
  QString legacyTempConfigFile(const std::string& id) const;

  bool operator==(const ProfilePathResolver&) const = default;
};

// Needs the directories to be resolved already.
extern foundation::Provider<ProfilePathResolver> profilePathResolverProvider;

}  // namespace vesk::profiles
