/*
 * Performs one update check: the time gate, the fetch, the signature check, the verdict for the
 * running build, and the bookkeeping that follows from it. Each result carries the delay to the
 * next check and the offer that stands afterwards, which may be an older stored one when nothing
 * new was accepted. The store keeps the signed envelope and not the parsed manifest, so an offer
 * is verified again whenever it is loaded. The time of the last check is written only after a
 * verdict; a failed fetch leaves it alone.
 */
#include "updates/app_update/app_update_manifest_source.h"

#include "logging/logger.h"
#include "profiles/config/profile_config_cipher.h"
#include "updates/app_update/manifest_verdict.h"

namespace vesk::updates {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kCheckInterval = 12h;
constexpr std::chrono::milliseconds kRetryDelay = 1h;

foundation::Logger logger() { return foundation::namedLogger("app_update"); }

std::string versionAndBuild(const AppUpdateManifest& manifest) {
  return manifest.version + " (" + std::to_string(manifest.build) + ")";
}

// The newest `published_at` accepted so far only moves forward.
QCoro::Task<void> recordSeen(AppUpdatePreferences preferences, QDateTime publishedAt) {
  const auto seen = preferences.seenPublishedAt();
  // An equal or older time leaves the store untouched, so accepting the same manifest again writes
  // nothing.
  if (seen && !(publishedAt > *seen)) co_return;
  co_await preferences.setSeenPublishedAt(publishedAt);
}

}  // namespace

// The slash after the host is added here, so the host is passed without one at its end.
std::string appUpdateManifestUrl(std::string_view contentHost, std::string_view channel) {
  return std::string(contentHost) + "/app/windows/" + std::string(channel) + "/MANIFEST";
}

QCoro::Task<std::optional<AppUpdateManifest>> loadStoredOffer(AppUpdatePreferences preferences,
                                                              std::int64_t runningBuild,
                                                              TrustedUpdateKeys keys) {
  const auto stored = preferences.offer();
  if (!stored) co_return std::nullopt;
  // Judged afresh at each load, because the running build may have changed since the offer was
  // stored: once build 41 runs, a stored offer of 41 is no longer an update and is removed. The
  // seen time is not passed, so it plays no part in this verdict.
  const auto manifest = verifySignedEnvelope(*stored, keys);
  if (manifest && std::holds_alternative<ManifestOffer>(acceptManifest(*manifest, runningBuild)))
    co_return *manifest;
  co_await preferences.removeOffer();
  co_return std::nullopt;
}

QCoro::Task<AppUpdateCheckResult> AppUpdateManifestSource::runManifestCheck(bool force) const {
  // Copies: the source may go while the check waits.
  auto preferences = this->preferences;
  const auto fetch = this->fetch;
  const auto url = manifestUrl;
  const auto running = runningBuild;
  const auto keys = this->keys;
  // Read once, before any waiting, so the stored time is when the check began, not when the fetch
  // ended.
  const QDateTime now = clock().toUTC();

  if (!force) {
    if (const auto last = preferences.lastCheck()) {
      const auto since = std::chrono::milliseconds(last->msecsTo(now));
      // A clock that went back does not hold the check back.
      if (since >= 0ms && since < kCheckInterval) {
        auto offer = co_await loadStoredOffer(preferences, running, keys);
        co_return AppUpdateCheckResult{AppUpdateOutcome::notDue, kCheckInterval - since, offer};
      }
    }
  }

  const auto fetched = co_await fetch(url, kAppUpdateManifestCap);
  // The last check time stays as it was, so a check that was due is still due when the one-hour
  // retry comes.
  if (!fetched) {
    logger().info("app update: manifest unavailable (" + updateFailureText(fetched.error()) + ")");
    auto offer = co_await loadStoredOffer(preferences, running, keys);
    co_return AppUpdateCheckResult{AppUpdateOutcome::failed, kRetryDelay, offer};
  }

  // A refusal is a verdict too: the next check waits the whole interval.
  const auto refuse = [&](std::string reason) -> QCoro::Task<AppUpdateCheckResult> {
    logger().warning("app update: manifest refused: " + reason);
    co_await preferences.setLastCheck(now);
    auto offer = co_await loadStoredOffer(preferences, running, keys);
    co_return AppUpdateCheckResult{AppUpdateOutcome::refused, kCheckInterval, offer};
  };

  const std::string text = fetched->bytes.toStdString();
  // Checked before anything reads the bytes as text, since this same text is what setOffer later
  // stores.
  if (!profiles::isStrictUtf8(text)) co_return co_await refuse("not UTF-8");
  const auto manifest = verifySignedEnvelope(text, keys);
  if (!manifest) co_return co_await refuse(manifest.error().message);

  // Unlike the load of a stored offer, a fetched manifest is also judged against the newest
  // published time accepted so far.
  const auto verdict = acceptManifest(*manifest, running, preferences.seenPublishedAt());
  if (const auto* refused = std::get_if<ManifestRefused>(&verdict))
    co_return co_await refuse(versionAndBuild(*manifest) + ": " + refused->reason);
  if (std::holds_alternative<ManifestOffer>(verdict)) {
    logger().info("app update: " + versionAndBuild(*manifest) + " available" +
                  (manifest->important ? ", marked important" : ""));
    // The last check is written at the end: if an earlier write throws, the check does not count
    // and the gate will not hold back the next one on its account.
    co_await recordSeen(preferences, manifest->publishedAt);
    co_await preferences.setOffer(text);
    co_await preferences.setLastCheck(now);
    co_return AppUpdateCheckResult{AppUpdateOutcome::offered, kCheckInterval, *manifest};
  }
  logger().debug("app update: up to date (" + std::to_string(manifest->build) + " published, " +
                 std::to_string(running) + " running)");
  co_await recordSeen(preferences, manifest->publishedAt);
  // An offer left from an earlier check is withdrawn once the host publishes nothing newer than
  // the running build.
  co_await preferences.removeOffer();
  co_await preferences.setLastCheck(now);
  co_return AppUpdateCheckResult{AppUpdateOutcome::upToDate, kCheckInterval, std::nullopt};
}

}  // namespace vesk::updates
