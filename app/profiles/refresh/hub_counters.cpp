// The hub counters and reports that go with the refresh holder's fetches.

#include "profiles/fetch/subscription_fetcher.h"
#include "profiles/refresh/foreground_profiles_update_notifier.h"
#include "profiles/refresh/hub_rules.h"

namespace vesk::profiles {

// Counts hub checks and reports them with the subscription fetches. recordHubCheck raises the
// stored counters; fetchWithHubCounters sends their values and, once the fetch succeeds, lowers
// them by what was sent. A failed fetch leaves them for the next one. reportHubSignal uses the
// same path with a signal added.
QCoro::Task<ForegroundProfilesUpdateNotifier::Done>
ForegroundProfilesUpdateNotifier::fetchWithHubCounters(std::string url,
                                                       std::optional<HubSignal> signal,
                                                       foundation::CancelToken cancel) {
  const auto keep = ref().element().shared_from_this();
  const auto prefs = preferences();
  const HubCounters sent{.checks = prefs.counter(kHubChecksKey),
                         .failures = prefs.counter(kHubFailuresKey)};
  if (!mounted()) co_return Done(std::unexpected(ProfileCancelByUser{}));
  auto fetcher = co_await ref().readFuture(subscriptionFetcherProvider);
  Done result = co_await fetcher->fetchSubscription(
      std::move(url), FetchOptions{.signal = signal, .counters = sent, .cancel = cancel});
  // Failures are never counted without a check, so testing checks is enough. If 5 checks were sent
  // and 7 are stored by now, 2 remain.
  if (result && sent.checks > 0) {
    // Read again: checks counted while the fetch ran stay for the next report.
    co_await prefs.setCounter(kHubChecksKey,
                              countedDown(prefs.counter(kHubChecksKey), sent.checks));
    co_await prefs.setCounter(kHubFailuresKey,
                              countedDown(prefs.counter(kHubFailuresKey), sent.failures));
  }
  co_return result;
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::recordHubCheck(bool failed) {
  const auto prefs = preferences();
  co_await prefs.setCounter(kHubChecksKey, countedUp(prefs.counter(kHubChecksKey)));
  // The check is counted first, so failures do not get ahead of checks.
  if (failed) co_await prefs.setCounter(kHubFailuresKey, countedUp(prefs.counter(kHubFailuresKey)));
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::reportHubSignal(RemoteProfile profile,
                                                                    HubSignal signal) {
  // The signal travels with the current counters, so a check recorded just before is reported too.
  const auto result = co_await fetchWithHubCounters(profile.url, signal);
  if (!result)
    logger_.info("could not deliver the [" + foundation::enumName(signal) +
                 "] report; it will be re-sent");
}

}  // namespace vesk::profiles
