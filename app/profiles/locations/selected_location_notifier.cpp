/*
 * Keeps the chosen location in state and in the preferences, and carries a pick made offline over
 * to the core. savePendingChoice() stores the location and a separate pending record; the
 * connection listener set up in build() later starts applyPendingChoice(), which sends that record
 * and removes it. The coroutines check mounted() first and then hold the element, because the
 * provider may be dropped while they wait.
 */
#include "profiles/locations/selected_location_notifier.h"

#include <chrono>

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include "async/unhandled_errors.h"
#include "core/service/core_service.h"
#include "core/state/connection_notifier.h"
#include "preferences/preferences_providers.h"

namespace vesk::profiles {

namespace {

// The pause follows every refusal, the fifth too, so a pick refused each time is removed after at
// least 5 × 400 ms = 2 s.
constexpr int kPendingTries = 5;
constexpr std::chrono::milliseconds kPendingPause{400};

using ConnectionState = foundation::AsyncValue<core::ConnectionStatus>;

// Strict test for the new state: a reload that still carries the old connected value does not
// count.
bool loadedConnected(const ConnectionState& state) {
  return !state.isLoading() && !state.hasError() && state.hasValue() &&
         core::isConnected(*state.valueOrNone());
}

// The status held, kept through a reload.
bool heldConnected(const ConnectionState* state) {
  return state != nullptr && !state->hasError() && state->hasValue() &&
         core::isConnected(*state->valueOrNone());
}

// A pause that is not cut short: a coarse timer may fire a little early.
QCoro::Task<void> pause(std::chrono::milliseconds duration) {
  // The timer lives in the coroutine's frame and so lasts until its timeout resumes the coroutine.
  // It needs a running event loop.
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setSingleShot(true);
  timer.start(duration);
  co_await qCoro(&timer, &QTimer::timeout);
}

}  // namespace

std::optional<SelectedLocation> SelectedLocationNotifier::build() {
  // A strong pointer in the listener would make the listener an owner of the notifier.
  std::weak_ptr<SelectedLocationNotifier> weak = weak_from_this();
  ref().listen(core::connectionNotifierProvider,
               [weak](const ConnectionState* previous, const ConnectionState& next) {
                 // Each time the connection comes up; a reload that keeps it up is no new start.
                 if (!loadedConnected(next) || heldConnected(previous)) return;
                 // The listener cannot await, so the work runs detached.
                 if (auto self = weak.lock()) foundation::runDetached(self->applyPendingChoice());
               });
  std::optional<std::string> stored;
  try {
    stored = foundation::openedPreferences(ref())->getString(kSelectedLocationKey);
  } catch (const foundation::PreferenceTypeError&) {
    // Something else under the key: no stored choice.
  }
  return readSelectedLocation(stored);
}

QCoro::Task<void> SelectedLocationNotifier::selectLocation(std::string label,
                                                           std::string countryCode, ExitMode mode) {
  if (label.empty() || !mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  SelectedLocation location{std::move(label), std::move(countryCode), mode};
  // An unchanged location causes neither a state change nor a write.
  if (state() == location) co_return;
  setState(location);
  co_await foundation::openedPreferences(ref())->setString(kSelectedLocationKey,
                                                           selectedLocationToJson(location));
}

QCoro::Task<void> SelectedLocationNotifier::savePendingChoice(std::string countryCode,
                                                              std::string label,
                                                              std::string groupTag, ExitMode mode,
                                                              std::string outboundTag) {
  if (!mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  // Fetched before the first await and used for both writes, so ref() is not needed again
  // afterwards.
  auto store = foundation::openedPreferences(ref());
  SelectedLocation location{std::move(label), std::move(countryCode), mode};
  // No equality check as in selectLocation(): the same label may come with another outbound tag,
  // and the pending record must be written then too.
  setState(location);
  co_await store->setString(kSelectedLocationKey, selectedLocationToJson(location));
  co_await store->setString(
      kSelectedLocationPendingKey,
      pendingChoiceToJson(PendingChoice{std::move(groupTag), std::move(outboundTag)}));
}

QCoro::Task<void> SelectedLocationNotifier::applyPendingChoice() {
  if (!mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  auto store = foundation::openedPreferences(ref());
  std::optional<std::string> stored;
  try {
    stored = store->getString(kSelectedLocationPendingKey);
  } catch (const foundation::PreferenceTypeError&) {
    // A value of the wrong type still counts as stored: it reads as no pick, skips the core and is
    // removed below.
    stored = std::string();
  }
  // No record means there is nothing to send or remove, the usual case when the last pick was made
  // while connected.
  if (!stored) co_return;
  const PendingChoice choice = readPendingChoice(*stored);
  if (!choice.outboundTag.empty()) {
    // The core service's own call, so that a call that fails outright (it throws) is told apart
    // from a refusal.
    auto core = ref().read(core::veskCoreServiceProvider);
    for (int attempt = 0; attempt < kPendingTries; ++attempt) {
      // A refusal comes back as a result and is tried again; an exception leaves the coroutine
      // here and so passes over the removal at the end.
      const core::CoreResult result =
          co_await core->selectOutboundTask(choice.groupTag, choice.outboundTag);
      if (result) break;
      logger_.debug("pending location refused: " + result.error());
      co_await pause(kPendingPause);
    }
  }
  // Reached after success, after the last refusal, or at once when the record held no outbound
  // tag.
  co_await store->remove(kSelectedLocationPendingKey);
}

foundation::NotifierProvider<SelectedLocationNotifier> selectedLocationNotifierProvider(
    "selectedLocationNotifierProvider");

}  // namespace vesk::profiles
