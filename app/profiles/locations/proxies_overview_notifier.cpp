/*
 * Feeds the locations list with one sorted outbound group and marks a new pick in it. While the
 * service runs, build() hands over to the repository's live stream and each group that arrives is
 * sorted on the way into the state; otherwise it sorts a single group made from the snapshot.
 * changeProxy() asks the core first and edits a copy of the held group only after the core
 * accepts.
 */
#include "profiles/locations/proxies_overview_notifier.h"

#include <chrono>

#include "core/connection/stream_state.h"
#include "core/outbounds/proxy_repository.h"
#include "core/outbounds/proxy_snapshot_notifier.h"
#include "core/service/core_restart_signal.h"
#include "core/state/service_running.h"
#include "profiles/locations/proxies_sort_notifier.h"
#include "profiles/locations/proxy_sort.h"

namespace vesk::profiles {

using Group = std::optional<ncore::OutboundGroup>;

namespace {

constexpr std::chrono::seconds kKeepAlive{15};

// The live group, sorted; a failure of the core's stream becomes the stream's error.
foundation::Stream<Group> sortedLiveGroup(std::shared_ptr<core::ProxyRepository> repository,
                                          ProxiesSort sort, foundation::Logger logger) {
  // The source is fetched once; the lambda keeps a copy and listens to it when it is run with the
  // handlers.
  auto source = repository->watchGroup();
  return foundation::Stream<Group>([source, sort, logger](foundation::StreamHandlers<Group> out) {
    auto onData = out.onData;
    auto onError = out.onError;
    return source.listen(
        [onData, onError, sort, logger](const core::ProxyEither<Group>& event) {
          // A failure arrives as an ordinary event. It is passed on as an error without ending the
          // subscription, so a later good event can still be shown.
          if (!event) {
            logger.warning("error receiving proxies", foundation::textOf(event.error()));
            if (onError)
              onError(std::make_exception_ptr(core::ProxyFailureException(event.error())));
            return;
          }
          // The event is const, so sortGroupItems works on its own copy of the group.
          if (onData) onData(sortGroupItems(*event, sort));
        },
        out.onError, out.onDone);
  });
}

}  // namespace

QCoro::Task<Group> ProxiesOverviewNotifier::build() {
  ref().keepAliveFor(kKeepAlive);
  // The value is not used: watching it is what makes build() run again.
  ref().watch(core::coreRestartSignalProvider);
  const bool running = ref().watch(core::serviceRunningProvider);
  const ProxiesSort sort = ref().watch(proxiesSortNotifierProvider);
  if (running) {
    auto repository = ref().watch(core::proxyRepositoryProvider);
    return core::followIntoState<ProxiesOverviewNotifier, Group>(
        shared_from_this(), sortedLiveGroup(repository, sort, logger_));
  }
  // Watched in this branch only, so snapshot changes during a live connection do not rebuild the
  // list.
  const auto snapshot = ref().watch(core::proxySnapshotNotifierProvider);
  Group group = snapshot ? Group(core::snapshotToGroup(*snapshot)) : Group();
  // The group goes in as a parameter because a coroutine copies its parameters into its frame; a
  // capture would end with the temporary lambda.
  return [](Group sorted) -> QCoro::Task<Group> {
    co_return sorted;
  }(sortGroupItems(std::move(group), sort));
}

QCoro::Task<void> ProxiesOverviewNotifier::changeProxy(std::string groupTag,
                                                       std::string outboundTag) {
  logger_.debug("changing proxy, group: [" + groupTag + "] - outbound: [" + outboundTag + "]");
  if (!mounted()) co_return;
  // Both pointers keep the element and this notifier alive across the co_await below.
  const auto keep = ref().element().shared_from_this();
  const auto self = shared_from_this();
  // With no loaded group there is nothing to mark, and the core is not asked either.
  if (!state().hasValue() || state().hasError()) co_return;
  auto repository = ref().read(core::proxyRepositoryProvider);
  const core::ProxyResult result = co_await repository->selectOutbound(groupTag, outboundTag);
  if (!result) {
    logger_.warning("error selecting outbound", foundation::textOf(result.error()));
    throw core::ProxyFailureException(result.error());
  }
  // The state may have changed or gone during the await, so the earlier checks are repeated before
  // it is read.
  if (!mounted() || !state().hasValue() || !*state().valueOrNone()) co_return;
  ncore::OutboundGroup group = **state().valueOrNone();
  for (auto& outbound : *group.mutable_items()) {
    // If no outbound in the held group has this tag, the loop runs out and the state stays
    // untouched.
    if (outbound.tag() != outboundTag) continue;
    outbound.set_isselected(true);
    group.set_selected(outboundTag);
    setState(foundation::AsyncValue<Group>::data(Group(std::move(group))));
    co_return;
  }
}

foundation::AsyncNotifierProvider<ProxiesOverviewNotifier> proxiesOverviewNotifierProvider(
    "proxiesOverviewNotifierProvider", foundation::Lifetime::autoDispose);

}  // namespace vesk::profiles
