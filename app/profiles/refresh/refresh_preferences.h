#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "clock/clock.h"
#include "preferences/shared_preferences.h"

namespace vesk::profiles {

// The preferences of the periodic refresh, the standby cache, the account answers and the hub
// failover. Times are local date-time texts without a zone.
inline constexpr char kProfilesUpdateCheckKey[] = "profiles_update_check";
inline constexpr char kStandbyAttemptedAtKey[] = "standby_attempted_at";
inline constexpr char kStandbyCachedAtKey[] = "standby_cached_at";
inline constexpr char kAccountRetryNotBeforeKey[] = "account_retry_not_before";
inline constexpr char kAccountVerdictProbeAtKey[] = "account_verdict_probe_at";
inline constexpr char kHubSlotFlipsKey[] = "hub_slot_flips";
inline constexpr char kHubOfflineBackoffAtKey[] = "hub_offline_backoff_at";
inline constexpr char kHubStandbySinceKey[] = "hub_standby_since";
inline constexpr char kHubPrimaryDigestKey[] = "hub_primary_digest";
inline constexpr char kHubPrimaryTierKey[] = "hub_primary_tier";
inline constexpr char kHubChecksKey[] = "hub_checks";
inline constexpr char kHubFailuresKey[] = "hub_failures";

// Typed reads and writes of those keys over the preference store. Like every preference access
// they never throw: a value of another type or a text that is no date-time reads as absent, and a
// failed write is logged.
class RefreshPreferences {
 public:
  explicit RefreshPreferences(std::shared_ptr<foundation::SharedPreferences> store)
      : store_(std::move(store)) {}

  std::optional<std::string> text(const std::string& key) const;
  // The stored date-time; none when absent or unreadable.
  std::optional<foundation::TimePoint> time(const std::string& key) const;
  // The stored whole number; 0 when absent, unreadable or below 0.
  std::int64_t counter(const std::string& key) const;
  std::vector<std::string> list(const std::string& key) const;

  QCoro::Task<void> setText(std::string key, std::string value) const;
  QCoro::Task<void> setTime(std::string key, foundation::TimePoint value) const;
  QCoro::Task<void> setCounter(std::string key, std::int64_t value) const;
  QCoro::Task<void> setList(std::string key, std::vector<std::string> value) const;
  QCoro::Task<void> remove(std::string key) const;

 private:
  std::shared_ptr<foundation::SharedPreferences> store_;
};

// The stored form of a time ("2025-01-31T14:05:09.123"), and its reading; none for a text that is
// no date-time.
std::string storedTimeText(foundation::TimePoint time);
std::optional<foundation::TimePoint> parseStoredTime(const std::string& text);

}  // namespace vesk::profiles
