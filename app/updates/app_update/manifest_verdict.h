#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include <QDateTime>

#include "records/record.h"
#include "updates/app_update/app_update_manifest.h"

namespace vesk::updates {

// The manifest is an update for the running build.
struct ManifestOffer {
  bool operator==(const ManifestOffer&) const = default;
  static constexpr std::string_view kRecordName = "ManifestVerdict";
  static constexpr std::string_view kVariantName = "offer";
  static constexpr auto kFields = std::tuple{};
};
// Valid, but not for this app, or older than one already seen.
struct ManifestRefused {
  std::string reason;
  bool operator==(const ManifestRefused&) const = default;
  static constexpr std::string_view kRecordName = "ManifestVerdict";
  static constexpr std::string_view kVariantName = "refused";
  static constexpr auto kFields = std::tuple{foundation::field("reason", &ManifestRefused::reason)};
};
// For this app, but its build is not newer.
struct ManifestUpToDate {
  bool operator==(const ManifestUpToDate&) const = default;
  static constexpr std::string_view kRecordName = "ManifestVerdict";
  static constexpr std::string_view kVariantName = "upToDate";
  static constexpr auto kFields = std::tuple{};
};
using ManifestVerdict = std::variant<ManifestOffer, ManifestRefused, ManifestUpToDate>;

// What a valid manifest means for the running build: refused for another platform or channel,
// or when it was published before `lastSeenPublishedAt` (the same second passes); an offer when
// its build is newer; else up to date.
ManifestVerdict acceptManifest(const AppUpdateManifest& manifest, std::int64_t runningBuild,
                               std::optional<QDateTime> lastSeenPublishedAt = std::nullopt);

}  // namespace vesk::updates
