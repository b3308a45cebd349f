/*
 * Sorts a manifest into refused, offer or up to date. The refusals come first, so a newer build
 * for another platform is not offered.
 */
#include "updates/app_update/manifest_verdict.h"

namespace vesk::updates {

ManifestVerdict acceptManifest(const AppUpdateManifest& manifest, std::int64_t runningBuild,
                               std::optional<QDateTime> lastSeenPublishedAt) {
  if (manifest.platform != "windows") return ManifestRefused{"platform " + manifest.platform};
  if (manifest.channel != "stable")
    return ManifestRefused{"channel " + manifest.channel + ", this build reads stable"};
  if (lastSeenPublishedAt && manifest.publishedAt < *lastSeenPublishedAt)
    return ManifestRefused{"older than a manifest already seen"};
  // An equal build is no offer: manifest build 42 against running build 42 is up to date.
  if (manifest.build > runningBuild) return ManifestOffer{};
  return ManifestUpToDate{};
}

}  // namespace vesk::updates
