/*
 * Turns user actions, profile changes and hub tier changes into connect, reconnect and disconnect
 * calls on the connection repository. The resulting status does not come from those calls but
 * through the stream that build follows; only a failure is set as state directly. The actions are
 * coroutines that hold the element, and often the notifier too, across their awaits and ask
 * mounted() again before they go back to ref(). busy_ guards connectWithActiveProfile, while the
 * hub tier and slot are kept in the preferences, where later calls compare them.
 */
#include "core/state/connection_notifier.h"

#include <chrono>

#include "account/verdict/account_state_notifier.h"
#include "async/unhandled_errors.h"
#include "clock/clock_provider.h"
#include "core/config/config_option_preferences.h"
#include "core/connection/stream_state.h"
#include "core/service/core_restart_signal.h"
#include "core/state/connection_preferences.h"
#include "core/state/hub_tier_switch.h"
#include "core/state/service_running.h"
#include "i18n/app_texts.h"
#include "i18n/translations.h"
#include "preferences/preferences_providers.h"
#include "profiles/config/config_slot.h"
#include "profiles/data/profile_providers.h"
#include "profiles/present/failure_presentation.h"

namespace vesk::core {

using foundation::AsyncValue;
using ActiveProfile = AsyncValue<std::optional<profiles::ProfileEntity>>;

namespace {

constexpr std::chrono::minutes kStandbyRetryAfter{15};

// A stored text preference, none when missing or of another type.
std::optional<std::string> storedText(const foundation::SharedPreferences& store,
                                      const std::string& key) {
  try {
    return foundation::readPreferenceString(store, key);
  } catch (const foundation::PreferenceTypeError&) {
    return std::nullopt;
  }
}

// A stored flag, none when missing or of another type.
std::optional<bool> storedFlag(const foundation::SharedPreferences& store, const std::string& key) {
  try {
    return store.getBool(key);
  } catch (const foundation::PreferenceTypeError&) {
    return std::nullopt;
  }
}

}  // namespace

QCoro::Task<ConnectionStatus> ConnectionNotifier::build() {
  // The listeners capture a weak pointer, so they do not keep the notifier alive and do nothing
  // once it is gone.
  std::weak_ptr<ConnectionNotifier> weak = weak_from_this();
  // Listens to its own provider to see the old and new state side by side, which the status stream
  // alone does not give.
  ref().listen(connectionNotifierProvider, [weak](const AsyncValue<ConnectionStatus>* previous,
                                                  const AsyncValue<ConnectionStatus>& next) {
    const auto self = weak.lock();
    if (!self || previous == nullptr) return;
    // A reload keeps the status it had: coming back from one is no new connection.
    const bool wasConnected =
        !previous->hasError() && previous->hasValue() && isConnected(*previous->valueOrNone());
    const bool nowConnected = !next.isLoading() && !next.hasError() && next.hasValue() &&
                              isConnected(*next.valueOrNone());
    // Connecting to connected gives a cue. Connected, reloading, connected gives none, because the
    // reloading state still carries the connected status when it is the previous one.
    if (!wasConnected && nowConnected) self->cue(ConnectionCue::connected);
  });
  ref().listen(profiles::activeProfileProvider,
               [weak](const ActiveProfile* previous, const ActiveProfile& next) {
                 // A profile that is loading without a value or has failed to load arrives as none
                 // on either side.
                 if (const auto self = weak.lock())
                   self->onActiveProfile(previous ? previous->valueOr(std::nullopt) : std::nullopt,
                                         next.valueOr(std::nullopt));
               });
  // A restart signal runs build again, which follows a fresh status stream.
  ref().watch(coreRestartSignalProvider);
  auto repository = ref().read(connectionRepositoryProvider);
  return followIntoState<ConnectionNotifier, ConnectionStatus>(
      shared_from_this(), repository->watchConnectionStatus(),
      [](ConnectionNotifier& self, const ConnectionStatus& status) { self.delivered(status); });
}

// Only a disconnect that carries a failure clears the flag; a plain one leaves it as it is. The
// write runs detached because this is called from the stream and cannot wait.
void ConnectionNotifier::delivered(const ConnectionStatus& status) {
  logger_.info("connection status: " + connectionStatusLogLabel(status));
  if (const auto* down = std::get_if<ConnectionDisconnected>(&status);
      down && down->connectionFailure)
    foundation::runDetached(setStartedByUser(false));
}

// None means "not known now", so callers such as reconnectIfDisconnected and
// reconnectOnProfileChange do nothing while the state loads or holds an error.
std::optional<ConnectionStatus> ConnectionNotifier::loadedStatus() const {
  const auto& current = state();
  if (current.isLoading() || current.hasError()) return std::nullopt;
  return current.valueOrNone();
}

void ConnectionNotifier::cue(ConnectionCue cue) {
  if (!mounted()) return;
  const auto view = ref().read(connectionViewProvider);
  // The view's callbacks may be empty, so each is checked before its call; without hapticsEnabled
  // there is no cue.
  if (view->hapticsEnabled && view->hapticsEnabled() && view->playCue) view->playCue(cue);
}

// A missing flag equals neither true nor false, so the first write goes through even for false.
// The notifier may be disposed while the store loads, hence the second mounted() check.
QCoro::Task<void> ConnectionNotifier::setStartedByUser(bool value) {
  if (!mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  auto store = co_await ref().readFuture(foundation::sharedPreferencesProvider);
  if (!mounted()) co_return;
  // Every write is flushed to disk on this thread: an unchanged value is not written again.
  if (storedFlag(*store, kStartedByUserKey) == value) co_return;
  co_await ref().readNotifier(startedByUserPreference())->updatePreference(value);
}

// Uses the app's clock provider rather than the system clock directly, so the standby and tier
// checks follow the same clock. Anything finer than a millisecond is cut off.
QDateTime ConnectionNotifier::clockNow() {
  const auto now = ref().read(foundation::clockProvider)->now();
  return QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

bool ConnectionNotifier::accountBlocksConnect() {
  if (account::isAccountActive(ref().read(account::accountStateNotifierProvider))) return false;
  logger_.info("account verdict on file; not connecting");
  return true;
}

// ---- toggle and connect ----------------------------------------------------------------------

QCoro::Task<void> ConnectionNotifier::toggleConnection() {
  if (!mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  const auto self = shared_from_this();
  // A copy: the branch taken depends on the state at the time of the tap, even if the state
  // changes during the awaits.
  const auto current = state();
  if (current.hasError()) {
    if (accountBlocksConnect()) co_return;
    cue(ConnectionCue::connect);
    co_await connectWithActiveProfile();
    co_return;
  }
  if (current.isLoading() || !current.hasValue()) co_return;
  const ConnectionStatus status = *current.valueOrNone();
  if (isDisconnected(status)) {
    // Asked before the cue and the writes, so a refused tap leaves no trace but the log line.
    // connectBody asks again for connects that do not come from here.
    if (accountBlocksConnect()) co_return;
    cue(ConnectionCue::connect);
    // Written before the connect: a failed connect clears the flag, and writing true afterwards
    // would undo that.
    co_await setStartedByUser(true);
    // Has to come before the connect, since it may remove the stored standby slot that the connect
    // would otherwise use.
    co_await retryPrimaryOnUserConnect();
    co_await connectWithActiveProfile();
  } else if (isConnected(status)) {
    cue(ConnectionCue::disconnect);
    co_await setStartedByUser(false);
    co_await disconnect();
  } else {
    logger_.warning("switching status, debounce");
  }
}

QCoro::Task<void> ConnectionNotifier::connectWithActiveProfile() {
  if (!mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  const auto self = shared_from_this();
  // There is no await between this test and setting the flag, so a second call on the same thread
  // cannot slip in between.
  if (busy_) {
    logger_.debug("connect called while another connect/disconnect is still running, ignoring");
    co_return;
  }
  busy_ = true;
  try {
    co_await connectBody();
  } catch (...) {
    busy_ = false;
    throw;
  }
  busy_ = false;
}

// Runs under busy_, including the failure handling at its end. A profile that cannot be read is
// treated like no profile: the connect ends with a log line and no error state.
QCoro::Task<void> ConnectionNotifier::connectBody() {
  std::optional<profiles::ProfileEntity> profile;
  try {
    profile = co_await ref().readFuture(profiles::activeProfileProvider);
  } catch (const std::exception& error) {
    logger_.warning("the active profile cannot be read", error.what());
  }
  if (!mounted()) co_return;
  if (!profile) {
    logger_.info("no active profile, not connecting");
    co_return;
  }
  if (accountBlocksConnect()) co_return;
  // Records the tier before the core starts, so a later applyHubTierChange compares against the
  // tier of this start.
  co_await applyHubTierHeader(*profile);
  if (!mounted()) co_return;
  // The store itself is not used here; waiting for it makes sure the preferences are loaded before
  // the memory limit is read without an await.
  co_await ref().readFuture(foundation::sharedPreferencesProvider);
  if (!mounted()) co_return;
  const bool disableMemoryLimit = ref().read(disableMemoryLimitPreference());
  auto repository = ref().read(connectionRepositoryProvider);
  const ConnectionResult result = co_await repository->connect(*profile, disableMemoryLimit);
  if (!result) co_await connectFailed(result.error());
}

QCoro::Task<void> ConnectionNotifier::reconnectIfDisconnected() {
  if (!mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  const auto status = loadedStatus();
  if (status && isDisconnected(*status)) co_await connectWithActiveProfile();
}

// Clears the stored slot and the standby time only when the standby slot is active and its start
// is due. With a start at 12:00, a connect at 12:14 stays on standby and one at 12:15 goes back to
// the primary.
QCoro::Task<void> ConnectionNotifier::retryPrimaryOnUserConnect() {
  if (!mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  auto store = co_await ref().readFuture(foundation::sharedPreferencesProvider);
  if (!mounted()) co_return;
  if (profiles::configSlotFromText(storedText(*store, profiles::kActiveConfigSlotKey)) !=
      profiles::ConfigSlot::standby)
    co_return;
  const auto since = readLocalTime(storedText(*store, kHubStandbySinceKey));
  // Without a readable start time the elapsed time is unknown, and the standby slot stays.
  if (!since) co_return;
  const QDateTime now = clockNow();
  // A start time in the future, as after the clock was set back, counts as due; the elapsed time
  // would be negative and hold the standby slot until the clock caught up.
  const bool inFuture = *since > now;
  const bool longAgo =
      since->msecsTo(now) >=
      std::chrono::duration_cast<std::chrono::milliseconds>(kStandbyRetryAfter).count();
  if (!inFuture && !longAgo) co_return;
  logger_.info("user-initiated connect while on the standby hub; retrying the primary");
  co_await store->remove(profiles::kActiveConfigSlotKey);
  co_await store->remove(kHubStandbySinceKey);
}

// ---- disconnect and abort ----------------------------------------------------------------------

QCoro::Task<ConnectionResult> ConnectionNotifier::disconnectWithResult() {
  // Callers check mounted() first, as ref() is used here at once.
  const auto keep = ref().element().shared_from_this();
  const auto self = shared_from_this();
  auto repository = ref().read(connectionRepositoryProvider);
  ConnectionResult result = co_await repository->disconnect();
  // The failure is shown and set as state here, so disconnect can drop the result and
  // abortConnection only has to throw it.
  if (!result && mounted()) disconnectFailed(result.error());
  co_return result;
}

QCoro::Task<void> ConnectionNotifier::disconnect() {
  if (!mounted()) co_return;
  co_await disconnectWithResult();
}

QCoro::Task<void> ConnectionNotifier::abortConnection() {
  if (!mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  // The value kept while the state reloads counts: quitting right after a start must still stop
  // the tunnel.
  const auto& current = state();
  if (current.hasError() || !current.hasValue()) co_return;
  const ConnectionStatus status = *current.valueOrNone();
  if (!isConnected(status) && !std::holds_alternative<ConnectionConnecting>(status)) co_return;
  logger_.debug("aborting connection");
  const ConnectionResult result = co_await disconnectWithResult();
  if (!result) throw ConnectionFailureException(result.error());
}

QCoro::Task<bool> ConnectionNotifier::disconnectIfConnected() {
  if (!mounted()) co_return false;
  const auto keep = ref().element().shared_from_this();
  if (!ref().read(serviceRunningProvider)) co_return false;
  co_await disconnect();
  // True means that a disconnect was attempted. One that failed shows in the state, not in this
  // result.
  co_return true;
}

// ---- profile changes, hub tiers and slots -------------------------------------------------------

void ConnectionNotifier::onActiveProfile(std::optional<profiles::ProfileEntity> previous,
                                         std::optional<profiles::ProfileEntity> next) {
  // With no earlier profile, as on the first load, there is nothing to switch away from.
  if (!previous) return;
  // The same id means the active profile was only refreshed, so just its hub tier is checked.
  // Another id, or no profile at all, goes to reconnectOnProfileChange, which restarts or
  // disconnects.
  if (next && profiles::profileId(*previous) == profiles::profileId(*next)) {
    // A listener cannot wait, so the work runs detached; both coroutines check for themselves that
    // the notifier is mounted and connected.
    foundation::runDetached(applyHubTierChange(std::move(*next)));
    return;
  }
  foundation::runDetached(reconnectOnProfileChange(std::move(next)));
}

QCoro::Task<void> ConnectionNotifier::reconnectOnProfileChange(
    std::optional<profiles::ProfileEntity> profile) {
  if (!mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  const auto self = shared_from_this();
  const auto status = loadedStatus();
  if (!status || !isConnected(*status)) co_return;
  if (!profile) {
    logger_.info("no active profile, disconnecting");
    co_await disconnect();
    co_return;
  }
  logger_.info("active profile changed, reconnecting");
  // Written before the restart, so a failure the core reports afterwards can still clear it.
  co_await setStartedByUser(true);
  co_await applyHubTierHeader(*profile);
  if (!mounted()) co_return;
  const bool disableMemoryLimit = ref().read(disableMemoryLimitPreference());
  auto repository = ref().read(connectionRepositoryProvider);
  const ConnectionResult result = co_await repository->reconnect(*profile, disableMemoryLimit);
  if (!result) co_await reconnectFailed(result.error());
}

// The header goes through the enum and is stored as the enum's name, so the stored text does not
// depend on how the header was written. An unchanged tier is not written again.
QCoro::Task<void> ConnectionNotifier::applyHubTierHeader(profiles::ProfileEntity profile) {
  if (!mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  auto store = co_await ref().readFuture(foundation::sharedPreferencesProvider);
  const auto tier = foundation::enumName(
      profiles::hubTierFromText(profiles::profileHeader(profile, kHubTierHeader)));
  if (storedText(*store, kHubTierAppliedKey) == tier) co_return;
  co_await store->setString(kHubTierAppliedKey, tier);
}

// Compares the tier in the refreshed profile with the one recorded at the last start. The check
// needs a loaded, connected status, because a connection that is down picks up the new tier at its
// next connect anyway.
QCoro::Task<void> ConnectionNotifier::applyHubTierChange(profiles::ProfileEntity profile) {
  if (!mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  const auto self = shared_from_this();
  const auto status = loadedStatus();
  if (!status || !isConnected(*status)) co_return;
  auto store = co_await ref().readFuture(foundation::sharedPreferencesProvider);
  if (!mounted()) co_return;
  const auto served = profiles::hubTierFromText(profiles::profileHeader(profile, kHubTierHeader));
  const auto applied = profiles::hubTierFromText(storedText(*store, kHubTierAppliedKey));
  const auto lastSwitch = readLocalTime(storedText(*store, kHubTierLastSwitchKey));
  const QDateTime now = clockNow();
  if (isHubSwitchDue(applied, served, lastSwitch, now)) {
    logger_.info("hub tier changed [" + foundation::enumName(applied) + "] -> [" +
                 foundation::enumName(served) + "], reconnecting");
    // Stored before the reconnect, so another refresh that arrives during it already finds this
    // switch as the latest.
    co_await store->setString(kHubTierLastSwitchKey, localTimeText(now));
    // This also records the new tier, after which served and applied agree and the next refresh
    // asks for no switch.
    co_await reconnectOnProfileChange(std::move(profile));
  } else if (served != applied) {
    logger_.info("hub tier is now [" + foundation::enumName(served) +
                 "], within the dwell floor; deferring to the next connect");
  }
}

QCoro::Task<bool> ConnectionNotifier::connectOntoSlot(profiles::ProfileEntity profile) {
  if (!mounted()) co_return false;
  const auto keep = ref().element().shared_from_this();
  const auto self = shared_from_this();
  if (accountBlocksConnect()) co_return false;
  co_await applyHubTierHeader(profile);
  if (!mounted()) co_return false;
  const bool disableMemoryLimit = ref().read(disableMemoryLimitPreference());
  auto repository = ref().read(connectionRepositoryProvider);
  // Goes to the repository directly and not through connectWithActiveProfile, so connectFailed
  // does not run: a failure leaves the state and the started-by-user flag as they were, and the
  // caller decides what follows.
  const ConnectionResult result = co_await repository->connect(profile, disableMemoryLimit);
  if (!result) {
    logger_.error("failed to restart the core onto the new config slot",
                  foundation::textOf(result.error()));
    co_return false;
  }
  co_return true;
}

// ---- failures
// ------------------------------------------------------------------------------------

void ConnectionNotifier::setFailure(const ConnectionFailure& failure) {
  if (!mounted()) return;
  // The state holds errors as exception pointers, so the failure is wrapped in an exception that
  // is never thrown here.
  setState(AsyncValue<ConnectionStatus>::failure(
      std::make_exception_ptr(ConnectionFailureException(failure))));
}

// Takes the failure by value because it may run detached, after the caller's own copy is gone. The
// view is kept in a local, so nothing after the first await needs ref() again.
QCoro::Task<void> ConnectionNotifier::showFailure(ConnectionFailure failure) {
  if (!mounted()) co_return;
  const auto view = ref().read(connectionViewProvider);
  if (!view->showFailureDialog) co_return;
  std::shared_ptr<const i18n::AppTexts> texts;
  try {
    texts = co_await ref().readFuture(i18n::translationsProvider);
  } catch (const std::exception&) {
    // The texts did not load: English is always there.
  }
  if (!texts) texts = std::make_shared<const i18n::AppTexts>(i18n::englishTable());
  const auto presented = profiles::describeConnectionFailure(*texts, failure);
  // A failure with only a title shows that title as the dialog's message, with no title above it.
  if (presented.message)
    co_await view->showFailureDialog(presented.title, *presented.message);
  else
    co_await view->showFailureDialog(std::nullopt, presented.title);
}

// Waits for the dialog to close before it clears the flag and sets the error state. When called
// from connectBody, busy_ stays set all that time, so connects asked for behind the open dialog
// are ignored.
QCoro::Task<void> ConnectionNotifier::connectFailed(ConnectionFailure failure) {
  const auto self = shared_from_this();
  logger_.warning("error connecting", foundation::textOf(failure));
  co_await showFailure(failure);
  logger_.warning(foundation::textOf(failure));
  co_await setStartedByUser(false);
  setFailure(failure);
}

QCoro::Task<void> ConnectionNotifier::reconnectFailed(ConnectionFailure failure) {
  const auto self = shared_from_this();
  logger_.warning("error reconnecting", foundation::textOf(failure));
  // Unlike in connectFailed, the error state is set first and is already there while the dialog is
  // open.
  setFailure(failure);
  co_await showFailure(failure);
}

// Not a coroutine, so the dialog runs detached on its own copy of the failure and the error state
// does not wait for it to close.
void ConnectionNotifier::disconnectFailed(const ConnectionFailure& failure) {
  logger_.warning("error disconnecting", foundation::textOf(failure));
  foundation::runDetached(showFailure(failure));
  setFailure(failure);
}

foundation::AsyncNotifierProvider<ConnectionNotifier> connectionNotifierProvider(
    "connectionNotifierProvider");

}  // namespace vesk::core
