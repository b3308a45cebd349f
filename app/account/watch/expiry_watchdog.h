#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QTimer>

#include "async/unit.h"
#include "profiles/model/profile_entity.h"
#include "providers/providers.h"

namespace vesk::account {

// Watches the expiry time the active profile carries and, once it has passed, asks the
// subscription servers at once (a forced profile refresh) instead of waiting for the next
// periodic refresh. Their answer is what turns the verdict; the watchdog never sets one.
class ExpiryWatchdog : public foundation::Notifier<foundation::Unit> {
 public:
  using Clock = std::function<QDateTime()>;
  // The expiry counts as reached this long after the stored time.
  static constexpr std::chrono::milliseconds kGrace{30'000};
  // A timer is armed only when the expiry (with the grace) is at most this far ahead.
  static constexpr std::chrono::milliseconds kHorizon{std::chrono::hours(48)};
  // An expiry more whole days ahead than this is ignored.
  static constexpr std::int64_t kFarExpiryDays = 365;

  explicit ExpiryWatchdog(Clock now = [] { return QDateTime::currentDateTimeUtc(); })
      : now_(std::move(now)) {}

  foundation::Unit build() override;

  // Cancels the armed check and arms one for `profile`, or asks at once when its expiry has
  // passed since its last refresh.
  void armExpiryCheck(const std::optional<profiles::ProfileEntity>& profile);
  // The timer's and the resume path's check: asks when the expiry is due; arms nothing.
  void recheckExpiry();

  // The armed check's delay, none when no timer is armed.
  std::optional<std::chrono::milliseconds> armedDelay() const;

 private:
  // The expiry of a remote profile with subscription information, unless it is far ahead.
  std::optional<QDateTime> watchedExpiry(const std::optional<profiles::ProfileEntity>& profile,
                                         const QDateTime& now) const;
  bool verdictActive();
  void askMiddlewareAtExpiry();

  Clock now_;
  std::unique_ptr<QTimer> timer_;
};

// The expiry is due when the verdict is active, the expiry (with the grace) is not after now and
// no refresh has happened since the expiry.
bool isExpiryDue(bool active, const QDateTime& expiry, const QDateTime& lastUpdate,
                 const QDateTime& now);
// How long until the expiry (with the grace) when that lies ahead and within the horizon.
std::optional<std::chrono::milliseconds> expiryDelay(const QDateTime& expiry, const QDateTime& now);

extern foundation::NotifierProvider<ExpiryWatchdog> expiryWatchdogProvider;

}  // namespace vesk::account
