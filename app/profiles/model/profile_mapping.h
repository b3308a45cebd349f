#pragma once

#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "database/profile_entries_table.h"
#include "profiles/model/profile_entity.h"

namespace vesk::profiles {

// A stored profile row or its JSON texts cannot be read.
class ProfileMappingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The profile a row of profile_entries stands for. Throws ProfileMappingError for a remote row
// without an address and for JSON texts that cannot be read or are of the wrong kind.
ProfileEntity profileFromEntry(const foundation::ProfileEntry& entry);

// The write of a whole profile: every column of its variant present, nothing else.
foundation::ProfileEntriesCompanion profileToCompanion(const ProfileEntity& profile);

// A stored JSON text (nesting bounded); throws ProfileMappingError when it cannot be read.
nlohmann::ordered_json decodeJson(std::string_view text);

// Exactly the six keys in their order; absent values as null, the interval in hours.
nlohmann::ordered_json userOverrideToJson(const UserOverride& userOverride);
// Stamps the stored object with the current layout version (1); a version that is not an
// integer fails the read.
nlohmann::ordered_json upgradeUserOverrideJson(nlohmann::ordered_json stored);
UserOverride userOverrideFromJson(const nlohmann::ordered_json& json);

}  // namespace vesk::profiles
