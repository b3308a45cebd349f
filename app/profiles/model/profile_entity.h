#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "records/record.h"

namespace vesk::profiles {

// The subscription profile (its full form comes with the profile store).
struct ProfileEntity {
  std::string id;
  bool active = false;
  std::string name;

  bool operator==(const ProfileEntity&) const = default;
  static constexpr std::string_view kRecordName = "ProfileEntity";
  static constexpr auto kFields = std::tuple{foundation::field("id", &ProfileEntity::id),
                                             foundation::field("active", &ProfileEntity::active),
                                             foundation::field("name", &ProfileEntity::name)};
};

}  // namespace vesk::profiles
