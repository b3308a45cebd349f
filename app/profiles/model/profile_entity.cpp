#include "profiles/model/profile_entity.h"

#include <QUrl>

namespace vesk::profiles {

const std::string& profileId(const ProfileEntity& profile) {
  return std::visit([](const auto& p) -> const std::string& { return p.id; }, profile);
}

const std::string& profileName(const ProfileEntity& profile) {
  return std::visit([](const auto& p) -> const std::string& { return p.name; }, profile);
}

const RemoteProfile* asRemote(const ProfileEntity& profile) {
  return std::get_if<RemoteProfile>(&profile);
}

}  // namespace vesk::profiles
