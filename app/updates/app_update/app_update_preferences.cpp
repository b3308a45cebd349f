/*
 * Maps each piece of update bookkeeping to one key of the shared preference store. Nothing is
 * cached: every read goes to the store, and copies of this object share it, so a coroutine may
 * hold its own copy and still see the others' writes. An absent key reads as none, and the time
 * values all pass through one pair of helpers.
 */
#include "updates/app_update/app_update_preferences.h"

namespace vesk::updates {

// None means never written, which differs from a stored 0; that reads as the start of 1970 in UTC.
std::optional<QDateTime> AppUpdatePreferences::time(const char* key) const {
  const auto stored = store_->getInt(key);
  if (!stored) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(*stored, Qt::UTC);
}

// The task holds the key as a bare pointer, so it must outlive the wait; the constants passed here
// do.
QCoro::Task<void> AppUpdatePreferences::setTime(const char* key, QDateTime time) const {
  co_await store_->setInt(key, time.toMSecsSinceEpoch());
}

std::optional<std::string> AppUpdatePreferences::offer() const {
  return store_->getString(kAppUpdateOfferKey);
}

QCoro::Task<void> AppUpdatePreferences::setOffer(std::string envelope) const {
  co_await store_->setString(kAppUpdateOfferKey, std::move(envelope));
}

QCoro::Task<void> AppUpdatePreferences::removeOffer() const {
  co_await store_->remove(kAppUpdateOfferKey);
}

std::optional<QDateTime> AppUpdatePreferences::lastCheck() const {
  return time(kAppUpdateLastCheckKey);
}

QCoro::Task<void> AppUpdatePreferences::setLastCheck(QDateTime time) const {
  co_await setTime(kAppUpdateLastCheckKey, std::move(time));
}

std::optional<QDateTime> AppUpdatePreferences::seenPublishedAt() const {
  return time(kAppUpdateSeenPublishedAtKey);
}

QCoro::Task<void> AppUpdatePreferences::setSeenPublishedAt(QDateTime time) const {
  co_await setTime(kAppUpdateSeenPublishedAtKey, std::move(time));
}

std::optional<std::int64_t> AppUpdatePreferences::promptedBuild() const {
  return store_->getInt(kAppUpdatePromptedBuildKey);
}

std::optional<QDateTime> AppUpdatePreferences::promptedAt() const {
  return time(kAppUpdatePromptedAtKey);
}

// Build and time are two writes, the build first, so await the task before reading the pair back.
QCoro::Task<void> AppUpdatePreferences::setPrompted(std::int64_t build, QDateTime time) const {
  co_await store_->setInt(kAppUpdatePromptedBuildKey, build);
  co_await setTime(kAppUpdatePromptedAtKey, std::move(time));
}

std::optional<std::int64_t> AppUpdatePreferences::skippedBuild() const {
  return store_->getInt(kAppUpdateSkippedBuildKey);
}

// Only one build is remembered: skipping 42 after 41 replaces 41.
QCoro::Task<void> AppUpdatePreferences::setSkippedBuild(std::int64_t build) const {
  co_await store_->setInt(kAppUpdateSkippedBuildKey, build);
}

std::optional<std::int64_t> AppUpdatePreferences::attemptBuild() const {
  return store_->getInt(kAppUpdateAttemptBuildKey);
}

QCoro::Task<void> AppUpdatePreferences::setAttemptBuild(std::int64_t build) const {
  co_await store_->setInt(kAppUpdateAttemptBuildKey, build);
}

// Afterwards attemptBuild() gives none, the sign that no install is waiting for its outcome.
QCoro::Task<void> AppUpdatePreferences::removeAttemptBuild() const {
  co_await store_->remove(kAppUpdateAttemptBuildKey);
}

}  // namespace vesk::updates
