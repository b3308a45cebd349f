#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <qcoro/qcorotask.h>

#include "async/subscription.h"
#include "async/wait_list.h"
#include "clock/clock.h"
#include "clock/periodic_task_runner.h"
#include "database/app_notifications_table.h"
#include "http/cancel_token.h"
#include "logging/logger.h"
#include "profiles/fetch/hub_headers.h"
#include "profiles/model/profile_entity.h"
#include "profiles/model/profile_failure.h"
#include "profiles/refresh/hub_watch.h"
#include "profiles/refresh/refresh_preferences.h"
#include "providers/providers.h"
#include "records/record.h"

namespace vesk::profiles {

// The outcome of the last profile refresh: the profile's name and whether it worked.
struct RefreshOutcome {
  std::string name;
  bool succeeded = false;

  bool operator==(const RefreshOutcome&) const = default;
  static constexpr std::string_view kRecordName = "RefreshOutcome";
  static constexpr auto kFields =
      std::tuple{foundation::field("name", &RefreshOutcome::name),
                 foundation::field("succeeded", &RefreshOutcome::succeeded)};
};

// Keeps the subscription fresh while a profile exists: the "profiles update worker" runs a refresh
// cycle every 15 minutes, each remote profile being fetched when its own interval has run out.
// Around every fetch it caches the standby hub's configuration and turns the service's account
// answers into the account verdict, its notices and the hold-back of refreshes. The root view
// keeps it alive for the whole run; it is rebuilt whenever a profile appears or goes.
class ForegroundProfilesUpdateNotifier
    : public foundation::AsyncNotifier<std::optional<RefreshOutcome>> {
 public:
  using Done = std::expected<void, ProfileFailure>;

  QCoro::Task<std::optional<RefreshOutcome>> build() override;

  // ---- the periodic refresh ----
  // Runs a forced cycle now (every remote profile, whatever its interval and hold-back) and
  // completes when it has ended. While a cycle runs the request only marks the next cycle forced.
  QCoro::Task<void> forceRefresh();
  // One cycle: the worker's task.
  QCoro::Task<void> refreshProfilesCycle(foundation::CancelToken cancel = {});

  // ---- the standby hub's configuration ----
  QCoro::Task<void> cacheStandbyConfig(RemoteProfile profile);
  // After a profile was added: caches the standby configuration of the active remote profile.
  QCoro::Task<void> cacheStandbyAfterSignIn();

  // ---- the account answers of a fetch ----
  QCoro::Task<void> onAccountServed(RemoteProfile profile);
  QCoro::Task<void> holdForTemporaryState(RemoteProfile profile,
                                          std::optional<foundation::Duration> retryDelay);
  QCoro::Task<void> applyAccountVerdict(RemoteProfile profile, ProfileFailure failure);
  QCoro::Task<void> storeAccountVerdict(ProfileFailure failure);
  QCoro::Task<void> clearAccountNotices();
  QCoro::Task<void> ensureAccountNotice(foundation::NotificationKind kind);
  // After the standby hub failed too: asks the service (at most once a minute) whether the
  // account is still served; true when it is not and the tunnel must stay down.
  QCoro::Task<bool> askAccountVerdict(RemoteProfile profile);

  // ---- the hub counters ----
  // Every fetch of this holder: the subscription fetch carrying the hub counters (and `signal`),
  // which are lowered by what the service was told once it answered.
  QCoro::Task<Done> fetchWithHubCounters(std::string url, std::optional<HubSignal> signal,
                                         foundation::CancelToken cancel = {});
  QCoro::Task<void> recordHubCheck(bool failed);
  QCoro::Task<void> reportHubSignal(RemoteProfile profile, HubSignal signal);

  // ---- the hub watch ----
  // A new set of URL-test results of the core's groups.
  void onOutboundGroups(const std::vector<ncore::OutboundGroup>& groups);
  void applyWatchStep(UrlTestWatchStep step);
  // Asks the core to test every known group again, one after another.
  QCoro::Task<void> retestAllLocations();
  void resetHubWatch();
  const HubWatchState& watchState() const { return watchState_; }
  bool watchTimerArmed() const { return watchTimer_.active(); }

  // ---- the hub failover ----
  // The watch's verdict: every location timed out. Switches to the standby hub when allowed.
  QCoro::Task<void> confirmPrimaryBlocked();
  // After a refresh: probes the primary hub through the tunnel (or, on the standby hub, checks
  // its lease) and switches when the primary carries nothing twice 30 s apart.
  QCoro::Task<void> hubHealthCheck(RemoteProfile profile);
  // On the standby hub: back to the primary when its servers changed or the lease is over.
  QCoro::Task<void> checkStandbyLease(RemoteProfile profile);
  // The switch to the standby hub, through the guard: nothing while another switch runs.
  QCoro::Task<void> failOverToStandby(RemoteProfile profile);
  // Leaves the standby hub: the slot and the standby leg's records are removed; `withRestart`
  // then has the core run the primary configuration again and probes it.
  QCoro::Task<void> returnToPrimary(RemoteProfile profile, bool withRestart = true,
                                    bool askAccount = false);
  bool failoverInProgress() const { return failoverInProgress_; }

  bool temporaryRecheckUsed() const { return temporaryRecheckUsed_; }
  bool accountRecheckArmed() const { return accountRecheckTimer_.active(); }
  bool forcedRunPending() const { return forcedRun_; }
  // The worker waits for a cycle.
  bool cycleRunning() const { return worker_ && worker_->waitingForRun(); }

 private:
  struct Retiring {
    bool done = false;
    foundation::WaitList waiters;
  };

  QCoro::Task<void> runCycle(foundation::CancelToken cancel);
  QCoro::Task<void> refreshProfiles(bool forced, foundation::CancelToken cancel);
  QCoro::Task<void> refreshProfile(RemoteProfile profile, bool forced,
                                   foundation::CancelToken cancel);
  QCoro::Task<void> refreshSucceeded(RemoteProfile profile, foundation::CancelToken cancel);
  QCoro::Task<void> refreshFailed(RemoteProfile profile, ProfileFailure failure,
                                  foundation::CancelToken cancel);
  void publish(const RemoteProfile& profile, bool succeeded);
  // Starts `worker` once the worker of the previous build has stopped.
  QCoro::Task<void> startAfterRetired(std::shared_ptr<foundation::PeriodicTaskRunner> worker,
                                      std::shared_ptr<Retiring> previous);
  void dispose();

  // How a restart onto the slot now chosen went.
  enum class Restart { notConnected, failed, restarted };
  QCoro::Task<void> switchToStandby(RemoteProfile profile);
  QCoro::Task<Restart> restartOntoSlot(RemoteProfile profile);
  QCoro::Task<HubTier> servedHubTier(std::string profileId);
  QCoro::Task<bool> ipRoutingExplains(std::string reason);
  // A GET of `url` that can only pass through the tunnel's local proxy; whether it was answered.
  QCoro::Task<bool> tunnelledProbe(std::string url);
  QCoro::Task<bool> probeWithRetry(std::string url);
  bool connected();
  bool accountActive();
  void armWatchTimer(std::chrono::milliseconds delay, bool window);

  RefreshPreferences preferences();
  foundation::TimePoint now() { return clock_->now(); }

  foundation::Logger logger_ = foundation::loggerFor<ForegroundProfilesUpdateNotifier>();
  std::shared_ptr<foundation::Clock> clock_;
  std::shared_ptr<foundation::SharedPreferences> store_;
  std::shared_ptr<foundation::PeriodicTaskRunner> worker_;
  std::shared_ptr<Retiring> retiring_;
  bool forcedRun_ = false;
  int cycleCounter_ = 0;
  bool temporaryRecheckUsed_ = false;
  foundation::Subscription accountRecheckTimer_;
  HubWatchState watchState_;
  foundation::Subscription watchTimer_;
  std::vector<std::string> knownGroupTags_;
  bool failoverInProgress_ = false;
};

extern foundation::AsyncNotifierProvider<ForegroundProfilesUpdateNotifier>
    foregroundProfilesUpdateNotifierProvider;

}  // namespace vesk::profiles
