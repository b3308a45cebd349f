/*
 * Drives the periodic refresh and spreads its results. build() wires the worker, the listeners and
 * the disposal. A cycle runs from runCycle through refreshProfilesCycle and refreshProfiles to
 * refreshProfile, which sends one remote profile's fetch result to refreshSucceeded or
 * refreshFailed. Those two pass account answers on, start the hub health check, notify the user
 * and publish a RefreshOutcome as the new state. forcedRun_ carries a forced request into the next
 * cycle, and retiring_ lets a rebuild wait for the worker it replaces.
 */
#include "profiles/refresh/foreground_profiles_update_notifier.h"

#include "async/error_text.h"
#include "async/unhandled_errors.h"
#include "clock/clock_provider.h"
#include "core/outbounds/live_proxy_group.h"
#include "core/state/service_running.h"
#include "i18n/app_texts.h"
#include "i18n/translations.h"
#include "preferences/preferences_providers.h"
#include "profiles/add/profile_added_signal.h"
#include "profiles/data/profile_providers.h"
#include "profiles/data/stream_values.h"
#include "profiles/notices/user_notices.h"
#include "profiles/present/failure_presentation.h"
#include "profiles/refresh/account_answer_rules.h"
#include "profiles/refresh/ip_routing_watch.h"
#include "profiles/refresh/refresh_rules.h"

namespace vesk::profiles {
namespace {

std::string timeTextOrNull(const std::optional<foundation::TimePoint>& time) {
  return time ? storedTimeText(*time) : "null";
}

// An invalid QDateTime is logged as "null", since it has no time to convert.
std::string lastUpdateText(const RemoteProfile& profile) {
  if (!profile.lastUpdate.isValid()) return "null";
  return storedTimeText(
      foundation::TimePoint(std::chrono::milliseconds(profile.lastUpdate.toMSecsSinceEpoch())));
}

std::string intervalText(const RemoteProfile& profile) {
  if (!profile.options) return "null";
  return foundation::textOf(profile.options->updateInterval);
}

}  // namespace

QCoro::Task<std::optional<RefreshOutcome>> ForegroundProfilesUpdateNotifier::build() {
  clock_ = ref().read(foundation::clockProvider);
  // Each build makes its own worker, but it is started further down and only when a profile
  // exists.
  worker_ = foundation::PeriodicTaskRunner::create(
      clock_,
      {.name = "profiles update worker",
       .interval = kRefreshCycle,
       .timeout = kRefreshRunTimeout,
       .minimumCycle = kRefreshMinimumCycle,
       .longestSleep = kRefreshLongestSleep},
      [this](foundation::CancelToken cancel) { return runCycle(std::move(cancel)); });
  cycleCounter_ = 0;
  ref().onDispose([this] { dispose(); });

  ref().listen(profileAddedSignalProvider, [this](const int*, const int&) {
    foundation::runDetached(cacheStandbyAfterSignIn());
  });

  // The hub watch follows the core's URL tests while the tunnel is up.
  resetHubWatch();
  ref().listen(core::activeOutboundGroupsProvider,
               [this](const foundation::AsyncValue<std::vector<ncore::OutboundGroup>>*,
                      const foundation::AsyncValue<std::vector<ncore::OutboundGroup>>& next) {
                 // Loading and error states are skipped, so the watch moves on finished results
                 // alone.
                 if (next.isLoading() || next.hasError() || !next.hasValue()) return;
                 onOutboundGroups(*next.valueOrNone());
               });
  ref().listen(core::serviceRunningProvider, [this](const bool*, const bool&) { resetHubWatch(); });
  // Reacts to the alert going from on to off. The watch then starts over, so timeouts seen while
  // IP routing was on do not count against the hub.
  ref().listen(ipRoutingAlertProvider, [this](const bool* previous, const bool& next) {
    if (previous != nullptr && *previous && !next) resetHubWatch();
  });

  const auto hasProfile = ref().watch(hasAnyProfileProvider);
  // While the answer is loading or has failed this counts as having no profile; the watch above
  // rebuilds the holder when it changes.
  if (hasProfile.valueOr(false)) {
    logger_.debug("authenticated, starting profile auto-update");
    // Detached, so build() can finish while the previous worker is still stopping.
    foundation::runDetached(startAfterRetired(worker_, retiring_));
  } else {
    logger_.debug("not authenticated, skipping profile auto-update");
  }
  co_return std::nullopt;
}

// Stopping the worker takes time but disposal cannot wait, so a detached coroutine does it and
// reports through Retiring. The worker and the state are passed as parameters, not captured:
// parameters live in the coroutine's frame, while captures would die with the temporary lambda.
void ForegroundProfilesUpdateNotifier::dispose() {
  if (worker_) {
    auto retiring = std::make_shared<Retiring>();
    foundation::runDetached([](std::shared_ptr<foundation::PeriodicTaskRunner> worker,
                               std::shared_ptr<Retiring> state) -> QCoro::Task<void> {
      co_await worker->stop();
      // Set before the wake-up, because startAfterRetired tests done again when it is woken.
      state->done = true;
      state->waiters.wakeAll();
    }(std::move(worker_), retiring));
    retiring_ = std::move(retiring);
  }
  worker_.reset();
  resetHubWatch();
  accountRecheckTimer_.cancel();
}

// With no previous worker, as on the first build, there is nothing to wait for. The worker comes
// in as a parameter, so it can be compared with whatever worker_ holds after the wait.
QCoro::Task<void> ForegroundProfilesUpdateNotifier::startAfterRetired(
    std::shared_ptr<foundation::PeriodicTaskRunner> worker, std::shared_ptr<Retiring> previous) {
  while (previous && !previous->done) co_await previous->waiters.wait();
  // A later build may have replaced this worker meanwhile.
  if (worker == worker_) worker->start();
}

RefreshPreferences ForegroundProfilesUpdateNotifier::preferences() {
  // Kept, so a cycle that ends after the app began to close still writes its end.
  if (!store_) store_ = foundation::openedPreferences(ref());
  return RefreshPreferences(store_);
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::forceRefresh() {
  logger_.debug("triggering update");
  // Set before the trigger, so that the cycle it starts finds the mark. Without a worker the mark
  // stays for a later cycle.
  forcedRun_ = true;
  if (!worker_) co_return;
  const auto keep = ref().element().shared_from_this();
  // The local copy keeps this worker alive if a rebuild replaces worker_ during the wait.
  auto worker = worker_;
  co_await worker->trigger();
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::runCycle(foundation::CancelToken cancel) {
  logger_.debug("cycle [" + std::to_string(cycleCounter_++) + "]");
  co_await refreshProfilesCycle(std::move(cancel));
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::refreshProfilesCycle(
    foundation::CancelToken cancel) {
  if (!mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  // The mark is taken at the start of the cycle, so a request made while it runs is left for the
  // next one.
  const bool forced = std::exchange(forcedRun_, false);
  std::exception_ptr failure;
  try {
    co_await refreshProfiles(forced, cancel);
  } catch (...) {
    // The exception is kept and rethrown later because C++ does not allow co_await inside a catch
    // handler, and the check time must still be written.
    failure = std::current_exception();
  }
  // A failed or cancelled run is stamped as well, so the next regular one is measured from here.
  co_await preferences().setTime(kProfilesUpdateCheckKey, now());
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::refreshProfiles(
    bool forced, foundation::CancelToken cancel) {
  const auto previous = preferences().time(kProfilesUpdateCheckKey);
  if (!forced && isRefreshTooSoon(previous, now())) {
    logger_.debug("too soon! previous run: [" + timeTextOrNull(previous) + "]");
    co_return;
  }
  logger_.debug(std::string(forced ? "[FORCED] " : "") + "running, previous run: [" +
                timeTextOrNull(previous) + "]");

  auto repository = co_await ref().readFuture(profileRepositoryProvider);
  const auto profiles = co_await firstValueOf(repository->watchAllProfiles());
  if (!profiles) {
    logger_.error("error getting profiles", foundation::textOf(profiles.error()));
    // Ends the cycle; refreshProfilesCycle stores the check time and then passes the exception to
    // the worker.
    throw ProfileFailureException(profiles.error());
  }
  // Profiles are fetched one after another. A failed fetch comes back as a value and not as an
  // exception, so the profiles after it still get their turn.
  for (const auto& profile : *profiles) {
    if (cancel.isCancelled() || !mounted()) co_return;
    if (const auto* remote = asRemote(profile)) co_await refreshProfile(*remote, forced, cancel);
  }
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::refreshProfile(RemoteProfile profile,
                                                                   bool forced,
                                                                   foundation::CancelToken cancel) {
  // A forced run skips both tests, the account hold-back and the profile's own interval. The
  // hold-back is one stored time shared by all profiles.
  if (!forced) {
    const auto prefs = preferences();
    const auto notBefore = prefs.time(kAccountRetryNotBeforeKey);
    if (notBefore && now() < *notBefore) {
      logger_.debug("holding back profile [" + profile.id + "] refresh until [" +
                    prefs.text(kAccountRetryNotBeforeKey).value_or("") + "]");
      co_return;
    }
    if (!isProfileRefreshDue(profile, now())) {
      logger_.debug("skipping profile [" + profile.id + "] update. last successful update: [" +
                    lastUpdateText(profile) + "] - interval: [" + intervalText(profile) + "]");
      co_return;
    }
  }
  const auto result = co_await fetchWithHubCounters(profile.url, std::nullopt, cancel);
  if (!mounted()) co_return;
  // A success is processed even if the cycle was cancelled meanwhile. A failure after a cancel is
  // dropped, since the cancel itself may have caused it.
  if (result) {
    co_await refreshSucceeded(std::move(profile), std::move(cancel));
  } else if (!cancel.isCancelled()) {
    co_await refreshFailed(std::move(profile), result.error(), std::move(cancel));
  }
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::refreshSucceeded(
    RemoteProfile profile, foundation::CancelToken /*cancel*/) {
  logger_.debug("profile [" + profile.id + "] updated successfully");
  // The refresh may have moved the profile to a renewed address.
  auto repository = co_await ref().readFuture(profileRepositoryProvider);
  // If the profile cannot be read again, the copy passed in is used.
  if (const auto stored = co_await repository->profileById(profile.id))
    if (const auto* remote = asRemote(*stored)) profile = *remote;
  if (!mounted()) co_return;

  const auto prefs = preferences();
  if (isStandbyCacheDue(prefs.time(kStandbyCachedAtKey), prefs.time(kStandbyAttemptedAtKey),
                        now())) {
    logger_.debug("standby config cache is due; fetching");
    co_await cacheStandbyConfig(profile);
  }
  if (!mounted()) co_return;
  // Must come before the health check, which returns at once unless the account state is active.
  co_await onAccountServed(profile);
  if (!mounted()) co_return;
  co_await hubHealthCheck(profile);
  if (!mounted()) co_return;
  const auto texts = co_await ref().readFuture(i18n::translationsProvider);
  if (!mounted()) co_return;
  ref()
      .read(userNoticesProvider)
      ->publish(
          UserNotice{.kind = UserNoticeKind::successToast,
                     .key = "pages.profiles.msg.update.success",
                     .text = texts->pages().profiles().msg().update().success().toStdString()});
  // Published last here, so a health check that waits or switches hubs delays both the toast and
  // the outcome.
  publish(profile, true);
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::refreshFailed(
    RemoteProfile profile, ProfileFailure failure, foundation::CancelToken /*cancel*/) {
  // In both account cases the service did answer, so the general failure notice and the hub health
  // check are left out.
  if (isTemporaryAccountFailure(failure)) {
    co_await holdForTemporaryState(profile,
                                   std::get<ProfileAccountUnavailable>(failure).retryAfter);
    publish(profile, false);
    co_return;
  }
  if (isAccountVerdict(failure)) {
    co_await applyAccountVerdict(profile, std::move(failure));
    publish(profile, false);
    co_return;
  }
  logger_.debug("error updating profile [" + profile.id + "]", foundation::textOf(failure));
  const auto texts = co_await ref().readFuture(i18n::translationsProvider);
  if (!mounted()) co_return;
  // While the IP-routing alert stands it says what is wrong.
  if (!ref().read(ipRoutingAlertProvider))
    ref()
        .read(userNoticesProvider)
        ->publish(UserNotice{.kind = UserNoticeKind::errorNotice,
                             .key = "pages.profiles.msg.update.failureNamed",
                             .text = texts->pages()
                                         .profiles()
                                         .msg()
                                         .update()
                                         .failureNamed({.name = profile.name})
                                         .toStdString()});
  // Published before the health check, which can wait 30 s for its second probe and also takes the
  // profile over by move.
  publish(profile, false);
  co_await hubHealthCheck(std::move(profile));
}

void ForegroundProfilesUpdateNotifier::publish(const RemoteProfile& profile, bool succeeded) {
  // Callers get here after suspensions, when the holder may already be gone.
  if (!mounted()) return;
  setState(foundation::AsyncValue<std::optional<RefreshOutcome>>::data(
      RefreshOutcome{.name = profile.name, .succeeded = succeeded}));
}

foundation::AsyncNotifierProvider<ForegroundProfilesUpdateNotifier>
    foregroundProfilesUpdateNotifierProvider("foregroundProfilesUpdateNotifierProvider");

}  // namespace vesk::profiles
