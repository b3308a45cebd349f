#include "profiles/model/profile_entity.h"

#include <QUrl>

namespace vesk::profiles {

using foundation::textOf;

const std::string& profileId(const ProfileEntity& profile) {
  return std::visit([](const auto& p) -> const std::string& { return p.id; }, profile);
}

bool profileActive(const ProfileEntity& profile) {
  return std::visit([](const auto& p) { return p.active; }, profile);
}

const std::string& profileName(const ProfileEntity& profile) {
  return std::visit([](const auto& p) -> const std::string& { return p.name; }, profile);
}

const std::optional<HeaderMap>& profileHeaders(const ProfileEntity& profile) {
  return std::visit(
      [](const auto& p) -> const std::optional<HeaderMap>& { return p.populatedHeaders; }, profile);
}

const std::optional<UserOverride>& profileUserOverride(const ProfileEntity& profile) {
  return std::visit(
      [](const auto& p) -> const std::optional<UserOverride>& { return p.userOverride; }, profile);
}

const RemoteProfile* asRemote(const ProfileEntity& profile) {
  return std::get_if<RemoteProfile>(&profile);
}

}  // namespace vesk::profiles
