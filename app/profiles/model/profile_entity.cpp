/*
 * Reads what both profile variants have in common through std::visit, so callers need not know
 * which one they hold. The accessors that return references point into the profile passed in,
 * which must outlive them.
 */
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

const std::optional<std::string>& profileOverride(const ProfileEntity& profile) {
  return std::visit(
      [](const auto& p) -> const std::optional<std::string>& { return p.profileOverride; },
      profile);
}

std::optional<std::string> profileHeader(const ProfileEntity& profile, std::string_view name) {
  const auto& headers = std::visit(
      [](const auto& p) -> const std::optional<HeaderMap>& { return p.populatedHeaders; }, profile);
  if (!headers) return std::nullopt;
  const auto* value = headers->find(std::string(name));
  if (value == nullptr || !value->is_string()) return std::nullopt;
  // Trimming comes before the empty test, so a header holding only blanks counts as absent: "  abc
  // " gives "abc", while "   " gives none.
  const QString trimmed = QString::fromStdString(value->get<std::string>()).trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed.toStdString();
}

}  // namespace vesk::profiles
