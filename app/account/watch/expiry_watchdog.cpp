/*
 * Turns a profile's stored expiry into a forced refresh. Loaded profile values go to
 * armExpiryCheck, which asks at once, starts a single-shot timer or does nothing. The timer ends
 * in recheckExpiry, which reads the profile, the clock and the verdict afresh instead of relying
 * on what held when it was armed.
 */
#include "account/watch/expiry_watchdog.h"

#include "account/verdict/account_state_notifier.h"
#include "account/watch/profile_refresh.h"
#include "async/unhandled_errors.h"
#include "logging/logger.h"
#include "profiles/data/profile_providers.h"

namespace vesk::account {

using std::chrono::milliseconds;

// With an expiry at 12:00:00 this turns true at 12:00:30, but a profile last refreshed at 12:00:00
// or later is not asked about again.
bool isExpiryDue(bool active, const QDateTime& expiry, const QDateTime& lastUpdate,
                 const QDateTime& now) {
  return active && expiry.addMSecs(ExpiryWatchdog::kGrace.count()) <= now && lastUpdate < expiry;
}

// At 12:00:00, an expiry at 13:00:00 gives 60 minutes and 30 seconds. Zero is no delay, because
// isExpiryDue already counts that moment as reached.
std::optional<milliseconds> expiryDelay(const QDateTime& expiry, const QDateTime& now) {
  const milliseconds left(now.msecsTo(expiry.addMSecs(ExpiryWatchdog::kGrace.count())));
  if (left <= milliseconds::zero() || left > ExpiryWatchdog::kHorizon) return std::nullopt;
  return left;
}

foundation::Unit ExpiryWatchdog::build() {
  // The timer's callback captures this object, so no timer may stay armed past disposal.
  ref().onDispose([this] { timer_.reset(); });
  ref().listen(profiles::activeProfileProvider,
               [this](const auto*,
                      const foundation::AsyncValue<std::optional<profiles::ProfileEntity>>& next) {
                 if (next.isLoading() || next.hasError() || !next.hasValue()) return;
                 armExpiryCheck(*next.valueOrNone());
               });
  armExpiryCheck(ref().read(profiles::activeProfileProvider).valueOr(std::nullopt));
  return {};
}

std::optional<QDateTime> ExpiryWatchdog::watchedExpiry(
    const std::optional<profiles::ProfileEntity>& profile, const QDateTime& now) const {
  const auto* remote = profile ? profiles::asRemote(*profile) : nullptr;
  if (!remote || !remote->subInfo) return std::nullopt;
  const auto& expiry = remote->subInfo->expire;
  // Whole days, truncated: 365 days and 23 hours still counts as 365 and is watched, 366 days is
  // not. A past expiry gives zero or less and passes.
  const auto daysAhead = now.msecsTo(expiry) / (24LL * 60 * 60 * 1000);
  if (daysAhead > kFarExpiryDays) return std::nullopt;
  return expiry;
}

bool ExpiryWatchdog::verdictActive() {
  return isAccountActive(ref().read(accountStateNotifierProvider));
}

void ExpiryWatchdog::armExpiryCheck(const std::optional<profiles::ProfileEntity>& profile) {
  // Cancelling comes before the early returns, so switching to a profile without a watched expiry
  // leaves no check of the former one behind.
  timer_.reset();
  const auto now = now_();
  const auto expiry = watchedExpiry(profile, now);
  if (!expiry) return;
  // A value in expiry implies a remote profile, so the dereferences hold.
  if (isExpiryDue(verdictActive(), *expiry, profiles::asRemote(*profile)->lastUpdate, now)) {
    askMiddlewareAtExpiry();
    return;
  }
  const auto delay = expiryDelay(*expiry, now);
  // A passed expiry also ends here when it isn't due, because the verdict already blocks or a
  // refresh came later.
  if (!delay) return;
  foundation::loggerFor(*this).debug(
      "expiry check armed in " +
      std::to_string(std::chrono::duration_cast<std::chrono::minutes>(*delay).count()) + " min");
  timer_ = std::make_unique<QTimer>();
  timer_->setSingleShot(true);
  timer_->setInterval(*delay);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] {
    // Released after the signal: the timer is still emitting.
    timer_.release()->deleteLater();
    recheckExpiry();
  });
  timer_->start();
}

void ExpiryWatchdog::recheckExpiry() {
  if (!mounted()) return;
  const auto profile = ref().read(profiles::activeProfileProvider).valueOr(std::nullopt);
  const auto now = now_();
  const auto expiry = watchedExpiry(profile, now);
  if (!expiry) return;
  if (isExpiryDue(verdictActive(), *expiry, profiles::asRemote(*profile)->lastUpdate, now))
    askMiddlewareAtExpiry();
}

std::optional<milliseconds> ExpiryWatchdog::armedDelay() const {
  if (!timer_ || !timer_->isActive()) return std::nullopt;
  // This is the full interval the timer was set to, not the time left.
  return milliseconds(timer_->interval());
}

void ExpiryWatchdog::askMiddlewareAtExpiry() {
  foundation::loggerFor(*this).info("stored expiry reached; asking the middleware");
  // Not waited for: its answer comes back as a new verdict.
  foundation::runDetached(ref().read(profileRefreshProvider)->force());
}

foundation::NotifierProvider<ExpiryWatchdog> expiryWatchdogProvider("expiryWatchdogProvider");

}  // namespace vesk::account
