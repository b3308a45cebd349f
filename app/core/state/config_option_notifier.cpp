/*
 * Compares new tunnel options with the snapshot taken in build and restarts the connection through
 * ConnectionNotifier. optionsChanged drops changes that need no restart, then starts one of two
 * detached coroutines: a plain reconnect when the TUN setting is the same, or a stop followed by a
 * connect. Both set the state back to false when they finish, if the notifier is still mounted.
 */
#include "core/state/config_option_notifier.h"

#include "async/unhandled_errors.h"
#include "core/config/config_option_repository.h"
#include "core/state/connection_notifier.h"
#include "core/state/connection_repository.h"
#include "core/state/service_running.h"
#include "profiles/data/profile_providers.h"

namespace vesk::core {

namespace {
// Counted from the last change acted on, not from the last one seen.
constexpr std::chrono::milliseconds kReactionWindow{100};
}  // namespace

QCoro::Task<bool> ConfigOptionNotifier::build() {
  // Watched, not just read: a change of the running flag is what runs build again and renews the
  // snapshot.
  running_ = ref().watch(serviceRunningProvider);
  snapshot_ = ref().read(connectionRepositoryProvider)->lastAppliedOptions();
  ref().listen(
      tunnelConfigOptionProvider,
      [this](const TunnelConfigOption* previous, const TunnelConfigOption& next) {
        optionsChanged(previous, next);
      },
      true);
  co_return false;
}

void ConfigOptionNotifier::optionsChanged(const TunnelConfigOption* previous,
                                          const TunnelConfigOption& next) {
  // A null `previous` is the listener's first call, which reports the current options and not a
  // change.
  if (!running_ || previous == nullptr || *previous == next) return;
  if (snapshot_ && *snapshot_ == next) return;
  const auto now = std::chrono::steady_clock::now();
  // With changes at 0, 60 and 150 ms, the first and third restart the connection; the second is
  // ignored and does not move the window.
  if (lastReaction_ && now - *lastReaction_ <= kReactionWindow) return;
  lastReaction_ = now;
  // Tells the shell, which shows that the connection restarts for the new options.
  setState(foundation::AsyncValue<bool>::data(true));
  // Without a snapshot the TUN setting cannot be compared, so the full stop and start is taken.
  if (snapshot_ && snapshot_->enableTun == next.enableTun)
    foundation::runDetached(reconnectWithActiveProfile());
  else
    foundation::runDetached(reconnectForTun());
}

QCoro::Task<void> ConfigOptionNotifier::reconnectWithActiveProfile() {
  if (!mounted()) co_return;
  // Holds the element through the awaits below; mounted() is still asked again at the end, as the
  // notifier may be disposed meanwhile.
  const auto keep = ref().element().shared_from_this();
  auto connection = ref().readNotifier(connectionNotifierProvider);
  std::optional<profiles::ProfileEntity> profile;
  try {
    profile = co_await ref().readFuture(profiles::activeProfileProvider);
  } catch (const std::exception& error) {
    // The profile stays empty here, and reconnectOnProfileChange answers an empty profile by
    // disconnecting a live connection.
    logger_.warning("the active profile cannot be read", error.what());
  }
  co_await connection->reconnectOnProfileChange(std::move(profile));
  if (mounted()) setState(foundation::AsyncValue<bool>::data(false));
}

// The TUN mode changes only with a full stop and start. Stopping and then connecting directly
// (not by two toggles) keeps the second half from being refused while the first one settles.
QCoro::Task<void> ConfigOptionNotifier::reconnectForTun() {
  if (!mounted()) co_return;
  const auto keep = ref().element().shared_from_this();
  logger_.debug("tun option changed, reconnecting");
  auto connection = ref().readNotifier(connectionNotifierProvider);
  co_await connection->disconnect();
  co_await connection->connectWithActiveProfile();
  if (mounted()) setState(foundation::AsyncValue<bool>::data(false));
}

foundation::AsyncNotifierProvider<ConfigOptionNotifier> configOptionNotifierProvider(
    "configOptionNotifierProvider");

}  // namespace vesk::core
