// The account answers of the refresh holder's fetches.

#include "account/notifications/notification_data_source.h"
#include "account/verdict/account_state_notifier.h"
#include "account/verdict/account_state_store.h"
#include "async/unhandled_errors.h"
#include "profiles/config/config_slot.h"
#include "profiles/data/profile_providers.h"
#include "profiles/refresh/account_answer_rules.h"
#include "profiles/refresh/foreground_profiles_update_notifier.h"

namespace vesk::profiles {
namespace {

using foundation::NotificationKind;

// Turns the service's answers about the account into stored state, notices and refresh timing. A
// refresh or askAccountVerdict fetches and hands the result to onAccountServed,
// holdForTemporaryState or applyAccountVerdict. A final verdict passes through storeAccountVerdict
// to the live state and the store, then to ensureAccountNotice; a served account undoes both and
// lifts the hold-back. These steps share accountRecheckTimer_, temporaryRecheckUsed_ and the
// preferences. Because they suspend, the longer ones hold the provider element in keep and test
// mounted() again before they go on.
foundation::Logger accountStateLogger() {
  return foundation::loggerFor<account::AccountStateNotifier>();
}

// When the account stopped being served, for a verdict that says so.
std::optional<account::UtcTime> unservedSince(const account::AccountState& state) {
  if (const auto* expired = std::get_if<account::AccountExpired>(&state)) return expired->since;
  if (const auto* unavailable = std::get_if<account::AccountUnavailable>(&state))
    return unavailable->since;
  return std::nullopt;
}

std::string variantName(const ProfileFailure& failure) {
  // Each alternative of ProfileFailure must define kVariantName, or this visit does not compile.
  return std::visit(
      [](const auto& variant) {
        return std::string(std::remove_cvref_t<decltype(variant)>::kVariantName);
      },
      failure);
}

}  // namespace

QCoro::Task<void> ForegroundProfilesUpdateNotifier::onAccountServed(RemoteProfile profile) {
  const auto keep = ref().element().shared_from_this();
  auto holder = ref().readNotifier(account::accountStateNotifierProvider);
  // Taken before the state is overwritten below, because the check at the end needs the time the
  // old verdict began.
  const auto noted = holder->state();
  accountRecheckTimer_.cancel();
  temporaryRecheckUsed_ = false;
  if (!account::isAccountActive(holder->state())) {
    accountStateLogger().info("account state -> active");
    holder->setState(account::AccountActive{});
  }
  co_await ref().read(account::accountStateStoreProvider)->clearAccountState();
  if (!mounted()) co_return;
  co_await clearAccountNotices();
  if (!mounted()) co_return;
  const auto prefs = preferences();
  co_await prefs.remove(kAccountRetryNotBeforeKey);

  const auto since = unservedSince(noted);
  const auto standbySince = prefs.time(kHubStandbySinceKey);
  // A standby leg that began at or after the verdict says little about the primary hub. With a
  // verdict from 10:00, a leg from 10:05 is ended here, while one from 09:50 goes on. When
  // returnToPrimary leads here through askAccountVerdict, it has already removed the standby
  // records, so no second return starts.
  if (since && configSlotFromText(prefs.text(kActiveConfigSlotKey)) == ConfigSlot::standby &&
      standbySince && *standbySince >= *since) {
    logger_.info(
        "the standby leg began while the account was not served; re-testing the primary hub");
    co_await returnToPrimary(std::move(profile), true, false);
  }
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::holdForTemporaryState(
    RemoteProfile profile, std::optional<foundation::Duration> retryDelay) {
  const auto keep = ref().element().shared_from_this();
  const bool first = !temporaryRecheckUsed_;
  temporaryRecheckUsed_ = true;
  // With a service delay of 10 s, the first answer waits 30 s and the next one in a row 15 min.
  const auto delay = temporaryHoldBack(retryDelay, first);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay).count();
  logger_.info("profile [" + profile.id + "] temporary account state; " +
               (first ? "re-checking once" : "next refresh") + " in " + std::to_string(seconds) +
               " s");
  co_await preferences().setTime(kAccountRetryNotBeforeKey, now() + delay);
  accountRecheckTimer_.cancel();
  if (!first) co_return;
  // The re-check is a forced refresh, since a regular one is subject to the hold-back just stored.
  accountRecheckTimer_ =
      clock_->startTimer(std::chrono::duration_cast<std::chrono::milliseconds>(delay), [this] {
        accountRecheckTimer_ = {};
        if (mounted()) foundation::runDetached(forceRefresh());
      });
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::applyAccountVerdict(RemoteProfile profile,
                                                                        ProfileFailure failure) {
  const auto keep = ref().element().shared_from_this();
  logger_.info("profile [" + profile.id + "] account verdict: " + variantName(failure));
  accountRecheckTimer_.cancel();
  temporaryRecheckUsed_ = false;
  // Read now, because failure is moved away on the next line.
  const bool expired = std::holds_alternative<ProfileSubscriptionExpired>(failure);
  co_await storeAccountVerdict(std::move(failure));
  if (!mounted()) co_return;
  co_await ensureAccountNotice(expired ? NotificationKind::subscriptionExpired
                                       : NotificationKind::accountUnavailable);
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::storeAccountVerdict(ProfileFailure failure) {
  std::optional<ProfileEntity> active;
  try {
    // A read that throws counts as having no active profile: no state is stored, but the caller
    // still places the notice.
    active = co_await ref().readFuture(activeProfileProvider);
  } catch (const std::exception& error) {
    logger_.debug("no active profile to keep the account verdict of", error.what());
  }
  if (!active || !mounted()) co_return;
  auto holder = ref().readNotifier(account::accountStateNotifierProvider);
  // A repeat of the verdict already held gives none, so its first-seen time stays and nothing is
  // written.
  const auto next = nextAccountState(failure, holder->state(), now());
  if (!next) co_return;
  accountStateLogger().info("account state -> " + account::accountStateText(*next));
  holder->setState(*next);
  co_await ref()
      .read(account::accountStateStoreProvider)
      ->writeAccountState(profileId(*active), *next);
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::clearAccountNotices() {
  if (!mounted()) co_return;
  auto notices = ref().read(account::notificationDataSourceProvider);
  co_await notices->deleteNotificationsOfKind(NotificationKind::subscriptionExpired);
  co_await notices->deleteNotificationsOfKind(NotificationKind::accountUnavailable);
}

QCoro::Task<void> ForegroundProfilesUpdateNotifier::ensureAccountNotice(NotificationKind kind) {
  if (!mounted()) co_return;
  auto notices = ref().read(account::notificationDataSourceProvider);
  // Removing the other kind first keeps the two notices from standing side by side. A notice of
  // the wanted kind that already exists stays, with its creation time.
  co_await notices->deleteNotificationsOfKind(kind == NotificationKind::subscriptionExpired
                                                  ? NotificationKind::accountUnavailable
                                                  : NotificationKind::subscriptionExpired);
  if (co_await notices->hasNotificationOfKind(kind)) co_return;
  const auto created = QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count());
  co_await notices->insertNotification(foundation::AppNotificationsCompanion{
      .id = account::newNotificationId(), .kind = kind, .createdAt = created});
}

QCoro::Task<bool> ForegroundProfilesUpdateNotifier::askAccountVerdict(RemoteProfile profile) {
  const auto keep = ref().element().shared_from_this();
  // True tells returnToPrimary to leave the tunnel down. A verdict already held gives that answer
  // without a fetch.
  if (!account::isAccountActive(ref().read(account::accountStateNotifierProvider))) co_return true;
  const auto prefs = preferences();
  const auto askedAt = prefs.time(kAccountVerdictProbeAtKey);
  // After a question at 12:00:00, a call at 12:00:59 returns false and one at 12:01:00 fetches.
  if (askedAt && now() < *askedAt + kAccountProbeGap) {
    logger_.debug(
        "asked the middleware about the account within the last minute; treating this as a hub "
        "failure");
    co_return false;
  }
  // Stamped before the fetch, so a failed attempt uses up the minute too.
  co_await prefs.setTime(kAccountVerdictProbeAtKey, now());
  logger_.info(
      "no hub carries traffic; asking the middleware whether the account is still being "
      "served");
  const auto result = co_await fetchWithHubCounters(profile.url, std::nullopt);
  if (!mounted()) co_return false;
  if (result) {
    co_await onAccountServed(std::move(profile));
    co_return false;
  }
  if (isTemporaryAccountFailure(result.error())) {
    // std::get relies on a temporary failure being a ProfileAccountUnavailable; with another
    // alternative it would throw.
    co_await holdForTemporaryState(std::move(profile),
                                   std::get<ProfileAccountUnavailable>(result.error()).retryAfter);
    co_return true;
  }
  if (isAccountVerdict(result.error())) {
    co_await applyAccountVerdict(std::move(profile), result.error());
    // Both counters go, so the next fetch does not report checks made before the verdict.
    co_await prefs.remove(kHubChecksKey);
    co_await prefs.remove(kHubFailuresKey);
    co_return true;
  }
  // Other failures say nothing about the account, so the caller goes on to reconnect.
  co_return false;
}

}  // namespace vesk::profiles
