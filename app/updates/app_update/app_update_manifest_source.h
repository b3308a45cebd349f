#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include "records/enum_names.h"
#include "records/record.h"
#include "updates/app_update/app_update_manifest.h"
#include "updates/app_update/app_update_preferences.h"
#include "updates/app_update/signed_update_offer.h"
#include "updates/bounded_fetch.h"

namespace vesk::updates {

VESK_ENUM(AppUpdateOutcome, offered, upToDate, refused, failed, notDue)

// What one check found, when the next one is due, and the update on offer after it.
struct AppUpdateCheckResult {
  AppUpdateOutcome outcome = AppUpdateOutcome::failed;
  std::chrono::milliseconds delay{0};
  std::optional<AppUpdateManifest> offer;

  bool operator==(const AppUpdateCheckResult&) const = default;
  static constexpr std::string_view kRecordName = "AppUpdateCheckResult";
  static constexpr auto kFields =
      std::tuple{foundation::field("outcome", &AppUpdateCheckResult::outcome),
                 foundation::field("delay", &AppUpdateCheckResult::delay),
                 foundation::field("offer", &AppUpdateCheckResult::offer)};
};

// The most an offer may weigh.
inline constexpr std::int64_t kAppUpdateManifestCap = 16384;

// "<content host>/app/windows/<channel>/MANIFEST".
std::string appUpdateManifestUrl(std::string_view contentHost, std::string_view channel = "stable");

// The stored offer while it is still an update for `runningBuild` (it verifies and is newer);
// one that is not is removed. A stored value of another type throws PreferenceTypeError.
QCoro::Task<std::optional<AppUpdateManifest>> loadStoredOffer(AppUpdatePreferences preferences,
                                                              std::int64_t runningBuild,
                                                              TrustedUpdateKeys keys);

// One check of the content host's offer, at most every 12 hours unless forced: fetched through the
// check's bounded fetch, verified, judged for the running build, and written down.
struct AppUpdateManifestSource {
  AppUpdatePreferences preferences;
  FetchBytes fetch;
  std::string manifestUrl;
  std::string channel = "stable";
  std::int64_t runningBuild = 0;
  TrustedUpdateKeys keys;
  std::function<QDateTime()> clock;

  QCoro::Task<AppUpdateCheckResult> runManifestCheck(bool force) const;
};

}  // namespace vesk::updates
