/*
 * Feeds the core's statistics stream into the notifier's state, opening it only while the service
 * runs.
 */
#include "core/stats/stats_notifier.h"

#include "core/connection/stream_state.h"
#include "core/state/service_running.h"
#include "core/stats/stats_repository.h"

namespace vesk::core {

QCoro::Task<ncore::SystemInfo> StatsNotifier::build() {
  // Set before the early return, so the keep-alive applies whether or not a stream is opened.
  ref().keepAliveFor(keepAlive_);
  if (!ref().watch(serviceRunningProvider)) co_return ncore::SystemInfo();
  auto figures =
      ref().read(statsRepositoryProvider)->watchStats().map([](const StatsEither& event) {
        // Listeners get figures only: a failure looks the same to them as an idle core.
        return event ? *event : ncore::SystemInfo();
      });
  co_return co_await followIntoState<StatsNotifier, ncore::SystemInfo>(shared_from_this(),
                                                                       std::move(figures));
}

foundation::AsyncNotifierProvider<StatsNotifier> statsNotifierProvider(
    "statsNotifierProvider", foundation::Lifetime::autoDispose);

}  // namespace vesk::core
