#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include "preferences/shared_preferences.h"

namespace vesk::updates {

inline constexpr char kAppUpdateOfferKey[] = "app_update_offer";
inline constexpr char kAppUpdateLastCheckKey[] = "app_update_last_check";
inline constexpr char kAppUpdateSeenPublishedAtKey[] = "app_update_seen_published_at";
inline constexpr char kAppUpdatePromptedBuildKey[] = "app_update_prompted_build";
inline constexpr char kAppUpdatePromptedAtKey[] = "app_update_prompted_at";
inline constexpr char kAppUpdateSkippedBuildKey[] = "app_update_skipped_build";
inline constexpr char kAppUpdateAttemptBuildKey[] = "app_update_attempt_build";

// The app update's bookkeeping in the preference store. Times are integer milliseconds since the
// epoch, read back as UTC. A key that holds a value of another type makes its read throw
// foundation::PreferenceTypeError.
class AppUpdatePreferences {
 public:
  explicit AppUpdatePreferences(std::shared_ptr<foundation::SharedPreferences> store)
      : store_(std::move(store)) {}

  // The envelope text of the last accepted offer, as fetched.
  std::optional<std::string> offer() const;
  QCoro::Task<void> setOffer(std::string envelope) const;
  QCoro::Task<void> removeOffer() const;

  // The last check that reached a verdict.
  std::optional<QDateTime> lastCheck() const;
  QCoro::Task<void> setLastCheck(QDateTime time) const;

  // The newest `published_at` accepted as an offer or as up to date.
  std::optional<QDateTime> seenPublishedAt() const;
  QCoro::Task<void> setSeenPublishedAt(QDateTime time) const;

  std::optional<std::int64_t> promptedBuild() const;
  std::optional<QDateTime> promptedAt() const;
  QCoro::Task<void> setPrompted(std::int64_t build, QDateTime time) const;

  std::optional<std::int64_t> skippedBuild() const;
  QCoro::Task<void> setSkippedBuild(std::int64_t build) const;

  // The build being installed: written before the installer starts, removed once its outcome is
  // known.
  std::optional<std::int64_t> attemptBuild() const;
  QCoro::Task<void> setAttemptBuild(std::int64_t build) const;
  QCoro::Task<void> removeAttemptBuild() const;

 private:
  std::optional<QDateTime> time(const char* key) const;
  QCoro::Task<void> setTime(const char* key, QDateTime time) const;

  std::shared_ptr<foundation::SharedPreferences> store_;
};

}  // namespace vesk::updates
