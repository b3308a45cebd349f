// The hub failover of the refresh holder: the switch to the standby hub and back, the health
// check after a refresh and the standby lease.

#include "account/verdict/account_state_notifier.h"
#include "async/unhandled_errors.h"
#include "core/state/connection_notifier.h"
#include "core/state/hub_tier_switch.h"
#include "core/state/service_running.h"
#include "profiles/config/config_slot.h"
#include "profiles/config/hub_fingerprint.h"
#include "profiles/data/profile_providers.h"
#include "profiles/fetch/profile_parser.h"
#include "profiles/fetch/subscription_fetcher.h"
#include "profiles/refresh/foreground_profiles_update_notifier.h"
#include "profiles/refresh/hub_rules.h"
#include "profiles/refresh/ip_routing_watch.h"

namespace vesk::profiles {
namespace {

// Clears a flag when the scope ends, also by an exception.
class FlagScope {
 public:
  // Moves the tunnel between the primary and the standby hub and decides when to do so.
  // confirmPrimaryBlocked and hubHealthCheck find a dead primary and enter failOverToStandby,
  // whose flag covers all of switchToStandby, including a return made from inside it.
  // checkStandbyLease and a switch that did not work leave through returnToPrimary. The chosen
  // slot is kept in the preferences and is written or removed before the core is restarted. Before
  // a hub is blamed, ipRoutingExplains can excuse the failure.
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  // A copy would clear the flag when the first of the two ends, while the other scope still runs.
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

std::chrono::milliseconds millis(std::chrono::seconds span) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(span);
}

}  // namespace

bool ForegroundProfilesUpdateNotifier::connected() {
  // Also false once the holder is unmounted, so one call after a wait covers both conditions.
  return mounted() && ref().read(core::serviceRunningProvider);
}

bool ForegroundProfilesUpdateNotifier::accountActive() {
  return mounted() && account::isAccountActive(ref().read(account::accountStateNotifierProvider));
}

QCoro::Task<HubTier> ForegroundProfilesUpdateNotifier::servedHubTier(std::string profileId) {
  auto repository = co_await ref().readFuture(profileRepositoryProvider);
  const auto stored = co_await repository->profileById(std::move(profileId));
  // A profile that cannot be read counts as served by the primary hub.
  if (!stored) co_return HubTier::primary;
  co_return hubTierFromText(profileHeader(*stored, core::kHubTierHeader));
}

QCoro::Task<bool> ForegroundProfilesUpdateNotifier::ipRoutingExplains(std::string reason) {
  if (!mounted()) co_return false;
  const auto keep = ref().element().shared_from_this();
  const auto watch = ref().read(ipRoutingWatchProvider);
  // Without a check function there is no explanation, and the failure is left to stand against the
  // hub.
  if (!watch.checkForwardingNow || !co_await watch.checkForwardingNow()) co_return false;
  logger_.warning(reason +
                  ", but IP routing is on for the egress adapter; not treating it as a hub "
                  "failure");
  co_return true;
}

// False means an error answer, but also that the holder was unmounted, so test mounted() before
// taking it as a sign against the hub.
QCoro::Task<bool> ForegroundProfilesUpdateNotifier::tunnelledProbe(std::string url) {
  if (!mounted()) co_return false;
  const auto keep = ref().element().shared_from_this();
  // The parser needs the app's information, which the fetcher waits for.
  co_await ref().readFuture(subscriptionFetcherProvider);
  if (!mounted()) co_return false;
  const auto parser = ref().read(profileParserProvider);
  const auto mode = co_await parser->fetchProxyMode(true);
  const auto answer = co_await parser->subscriptionGet(mode, std::move(url), {}, {},
                                                       SubscriptionLimits{}.bodyBytes);
  if (answer) co_return true;
  logger_.debug("tunnelled probe failed (" + foundation::enumName(answer.error().kind) + ")");
  co_return false;
}

QCoro::Task<bool> ForegroundProfilesUpdateNotifier::probeWithRetry(std::string url) {
  if (co_await tunnelledProbe(url)) co_return true;
  if (!mounted()) co_return false;
  logger_.info("the probe after the restart failed; trying once more in 5s");
  // The local pointer keeps the clock alive for the whole sleep.
  const auto clock = clock_;
  co_await foundation::sleepFor(*clock, millis(kProbeRetryDelay));
  co_return co_await tunnelledProbe(std::move(url));
}

QCoro::Task<ForegroundProfilesUpdateNotifier::Restart>
ForegroundProfilesUpdateNotifier::restartOntoSlot(RemoteProfile profile) {
  if (!mounted()) co_return Restart::notConnected;
  const auto connection = ref().readNotifier(core::connectionNotifierProvider);
  // The results differ in what they leave behind: notConnected means there was no connection to
  // take down, failed means it was taken down and did not come up again. switchToStandby
  // reconnects after the second.
  if (!co_await connection->disconnectIfConnected()) co_return Restart::notConnected;
  co_return co_await connection->connectOntoSlot(ProfileEntity(std::move(profile)))
      ? Restart::restarted
      : Restart::failed;
}

// ---- the detectors ---------------------------------------------------------------------------

QCoro::Task<void> ForegroundProfilesUpdateNotifier::confirmPrimaryBlocked() {
  // The tests on local state come first, and the check of IP routing, which has to be awaited,
  // comes last. There is no second probe here, since the watch has already tested the locations
  // twice.
  if (failoverInProgress_ || !mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  if (!connected() || !accountActive()) co_return;
  const auto prefs = preferences();
  if (configSlotFromText(prefs.text(kActiveConfigSlotKey)) != ConfigSlot::primary) co_return;
  // The back-off is set when the standby hub carried nothing either; until it has passed, the
  // primary is not blamed again.
  if (!isOutsideBackoff(prefs.time(kHubOfflineBackoffAtKey), now())) co_return;
  std::optional<ProfileEntity> active;
  try {
    active = co_await ref().readFuture(activeProfileProvider);
  } catch (const std::exception& error) {
    logger_.debug("the active profile cannot be read", error.what());
    co_return;
  }
  const auto* remote = active ? asRemote(*active) : nullptr;
  if (remote == nullptr || !mounted()) co_return;
  const RemoteProfile profile = *remote;
  if (co_await servedHubTier(profile.id) != HubTier::primary) co_return;
  if (co_await ipRoutingExplains("every location timed out its URL test")) co_return;
  if (!mounted()) co_return;
  logger_.warning(
      "the location in use timed out, and so did every location's re-test 10s later; treating "
      "the primary hub as blocked");
  co_await failOverToStandby(profile);
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::hubHealthCheck(RemoteProfile profile) {
  if (!mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  if (!connected() || !accountActive()) co_return;
  const auto prefs = preferences();
  // On the standby slot a probe would say nothing about the primary, so its lease is checked
  // instead.
  if (configSlotFromText(prefs.text(kActiveConfigSlotKey)) == ConfigSlot::standby) {
    co_await checkStandbyLease(std::move(profile));
    co_return;
  }
  if (co_await servedHubTier(profile.id) == HubTier::standby) {
    logger_.debug("middleware is serving the standby tier; no primary hub to observe this cycle");
    co_return;
  }
  if (!isOutsideBackoff(prefs.time(kHubOfflineBackoffAtKey), now())) {
    logger_.debug("within the post-revert backoff; not probing");
    co_return;
  }
  // One good probe settles it: the check is counted as good and the old back-off mark is removed.
  if (co_await tunnelledProbe(profile.url)) {
    co_await recordHubCheck(false);
    co_await prefs.remove(kHubOfflineBackoffAtKey);
    co_return;
  }
  if (!mounted()) co_return;
  logger_.info("tunnelled probe failed; confirming in 30s");
  const auto clock = clock_;
  co_await foundation::sleepFor(*clock, millis(kHealthConfirmDelay));
  // The connection may have gone during the 30 s, and a probe without a tunnel would fail for that
  // reason alone.
  if (!connected()) {
    if (mounted())
      logger_.info("connection changed during the confirmation delay; abandoning this detection");
    co_return;
  }
  // If the second probe succeeds, one good check is recorded and the first failure is not counted.
  if (co_await tunnelledProbe(profile.url)) {
    co_await recordHubCheck(false);
    logger_.info("confirming probe succeeded; not failing over");
    co_return;
  }
  if (co_await ipRoutingExplains("the confirming probe failed")) co_return;
  // Recorded before the switch, so the unreachable report sent from the standby hub already
  // includes this failure.
  co_await recordHubCheck(true);
  co_await failOverToStandby(std::move(profile));
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::checkStandbyLease(RemoteProfile profile) {
  if (!mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  const auto prefs = preferences();
  const auto storedDigest = prefs.text(kHubPrimaryDigestKey);
  const auto storedTier = hubTierFromText(prefs.text(kHubPrimaryTierKey));
  auto repository = co_await ref().readFuture(profileRepositoryProvider);
  const auto primary = co_await repository->loadSealedConfig(profile.id, ConfigSlot::primary);
  // Compared with the digest saved when the standby leg began, to notice that a refresh has
  // brought a different primary hub.
  const auto current = primary ? hubFingerprint(*primary) : std::nullopt;
  const auto served = co_await servedHubTier(profile.id);
  if (!mounted()) co_return;
  // A changed primary is worth trying at once; otherwise the standby leg goes on until its lease
  // is over.
  if (primaryHubChanged(storedDigest, storedTier, current, served)) {
    logger_.info("the primary hub's address changed while we were on standby; returning to it");
    co_await returnToPrimary(std::move(profile), true, false);
  } else if (isStandbyLeaseOver(prefs.time(kHubStandbySinceKey), now())) {
    logger_.info("standby lease expired; returning to the primary hub to retest it");
    co_await returnToPrimary(std::move(profile), true, false);
  }
}

// ---- the switch and the way back
// -----------------------------------------------------------------

QCoro::Task<void> ForegroundProfilesUpdateNotifier::failOverToStandby(RemoteProfile profile) {
  if (failoverInProgress_ || !mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  // Nothing suspends between the test above and this line, so two callers cannot both get through.
  // The guard is declared after keep and so destroyed before it, which means the holder still
  // exists when the flag is cleared.
  const FlagScope guard(failoverInProgress_);
  co_await switchToStandby(std::move(profile));
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::switchToStandby(RemoteProfile profile) {
  const auto prefs = preferences();
  const auto flips = flipsInWindow(prefs.list(kHubSlotFlipsKey), now());
  auto repository = co_await ref().readFuture(profileRepositoryProvider);
  const bool standbyCached =
      (co_await repository->loadSealedConfig(profile.id, ConfigSlot::standby)).has_value();
  const auto slot = configSlotFromText(prefs.text(kActiveConfigSlotKey));
  const auto tier = co_await servedHubTier(profile.id);
  if (!mounted()) co_return;
  // The slot, the served tier, the cached standby configuration and the number of recent switches
  // decide together. On a refusal nothing has been changed yet and the tunnel stays as it is.
  if (!failoverAvailable(slot, tier, standbyCached, flips.size())) {
    logger_.warning("primary hub is not carrying traffic but failover is not available (slot: " +
                    foundation::enumName(slot) + ", served tier: " + foundation::enumName(tier) +
                    ", standby cached: " + (standbyCached ? "true" : "false") +
                    ", flips in window: " + std::to_string(flips.size()) + ")");
    co_return;
  }
  const auto primary = co_await repository->loadSealedConfig(profile.id, ConfigSlot::primary);
  const auto fingerprint = primary ? hubFingerprint(*primary) : std::nullopt;
  if (!mounted()) co_return;

  logger_.warning("primary hub is not carrying traffic; switching to the standby hub");
  // Written before the restart, which is meant to run the slot chosen here.
  co_await prefs.setText(kActiveConfigSlotKey, "standby");
  co_await prefs.setTime(kHubStandbySinceKey, now());
  if (fingerprint) {
    co_await prefs.setText(kHubPrimaryDigestKey, *fingerprint);
    co_await prefs.setText(kHubPrimaryTierKey,
                           foundation::enumName(co_await servedHubTier(profile.id)));
  } else {
    // A digest left from an earlier leg would be compared with the wrong configuration, so both
    // records are removed.
    co_await prefs.remove(kHubPrimaryDigestKey);
    co_await prefs.remove(kHubPrimaryTierKey);
    logger_.info(
        "could not fingerprint the primary config; this standby leg will run to its lease");
  }

  const auto restart = co_await restartOntoSlot(profile);
  if (restart != Restart::restarted) {
    if (mounted()) logger_.error("could not restart onto the standby hub; reverting");
    // Only the records are undone here, without a restart. This attempt is not added to the list
    // of switches, which is written further down.
    co_await returnToPrimary(profile, false);
    // The tunnel was taken down for the switch: bring it up again on the primary hub rather than
    // leave the user without one.
    if (restart == Restart::failed && mounted()) {
      logger_.info("reconnecting onto the primary hub");
      co_await ref()
          .readNotifier(core::connectionNotifierProvider)
          ->connectOntoSlot(ProfileEntity(profile));
    }
    co_return;
  }

  // The list is rebuilt from the switches still in the window plus this one, so older ones drop
  // out. With two in the window, three are stored.
  std::vector<std::string> stored;
  stored.reserve(flips.size() + 1);
  for (const auto& flip : flips) stored.push_back(storedTimeText(flip));
  stored.push_back(storedTimeText(now()));
  co_await prefs.setList(kHubSlotFlipsKey, std::move(stored));

  if (co_await probeWithRetry(profile.url)) {
    if (!mounted()) co_return;
    logger_.warning("the standby hub carries traffic; the primary hub was the problem");
    // Sent once the standby hub is known to work, and the fetch also delivers the counters.
    co_await reportHubSignal(std::move(profile), HubSignal::unreachable);
    co_return;
  }
  if (!mounted()) co_return;
  logger_.info("the standby hub does not carry traffic either; reverting");
  // Set before going back, so that the detectors do not start the same switch again right after
  // the return.
  co_await prefs.setTime(kHubOfflineBackoffAtKey, now());
  // Neither hub carried traffic, so the account may be the cause and is asked about on the way
  // back.
  co_await returnToPrimary(std::move(profile), true, true);
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::returnToPrimary(RemoteProfile profile,
                                                                    bool withRestart,
                                                                    bool askAccount) {
  const auto prefs = preferences();
  // These four records describe the standby leg and go first, so they are cleared even when no
  // restart follows.
  co_await prefs.remove(kActiveConfigSlotKey);
  co_await prefs.remove(kHubStandbySinceKey);
  co_await prefs.remove(kHubPrimaryDigestKey);
  co_await prefs.remove(kHubPrimaryTierKey);
  if (!withRestart || !mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  const auto connection = ref().readNotifier(core::connectionNotifierProvider);
  // With no connection to take down, the cleared slot is enough and the tunnel is not started.
  if (!co_await connection->disconnectIfConnected()) co_return;
  // Asked between the disconnect and the connect, so a verdict simply leaves the tunnel down.
  if (askAccount && co_await askAccountVerdict(profile)) {
    logger_.info("the account is not being served; leaving the core down");
    // The account explains the failure, so the primary hub should not stay in back-off once the
    // account is served again.
    co_await prefs.remove(kHubOfflineBackoffAtKey);
    co_return;
  }
  if (!mounted() || !co_await connection->connectOntoSlot(ProfileEntity(profile))) co_return;
  const bool answered = co_await probeWithRetry(profile.url);
  if (!mounted()) co_return;
  // A failure explained by IP routing is neither counted nor reported.
  if (!answered &&
      co_await ipRoutingExplains("the primary hub carries nothing after returning to it"))
    co_return;
  // Counted before the report below, so the recovered signal carries this check with it.
  co_await recordHubCheck(!answered);
  if (answered) co_await reportHubSignal(std::move(profile), HubSignal::recovered);
}

}  // namespace vesk::profiles
