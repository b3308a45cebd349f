#include "profiles/model/profile_entity.h"

#include <QUrl>

namespace vesk::profiles {

using foundation::textOf;

std::string RemoteProfile::toText() const {
  return "ProfileEntity.remote(id: " + id + ", active: " + textOf(active) + ", name: " + name +
         ", url: " + maskedUrl(url) + ", lastUpdate: " + textOf(lastUpdate) +
         ", options: " + textOf(options) + ", subInfo: " + textOf(subInfo) +
         ", populatedHeaders: " + textOf(populatedHeaders) +
         ", profileOverride: " + textOf(profileOverride) +
         ", userOverride: " + textOf(userOverride) + ", sourceToken: " + maskedSecret(sourceToken) +
         ", fallbackUrl: " + (fallbackUrl ? maskedUrl(*fallbackUrl) : std::string("null")) +
         ", fallbackSourceToken: " + maskedSecret(fallbackSourceToken) + ")";
}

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

std::string maskedUrl(std::string_view url) {
  const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())),
                    QUrl::StrictMode);
  if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty()) return "***";
  return (parsed.scheme() + "://" + parsed.host()).toStdString();
}

std::string maskedSecret(const std::optional<std::string>& secret) {
  return secret ? std::string("***") : std::string("null");
}

}  // namespace vesk::profiles
