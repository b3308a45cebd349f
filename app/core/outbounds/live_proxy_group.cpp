/*
 * Offers the live group in two shapes, as an optional group and as a list of at most one. Both
 * providers watch the restart signal and the running flag, and both turn stream failures into an
 * empty value, so their readers see "no group" rather than an error.
 */
#include "core/outbounds/live_proxy_group.h"

#include "core/outbounds/proxy_repository.h"
#include "core/service/core_restart_signal.h"
#include "core/state/service_running.h"
#include "providers/providers.h"

namespace vesk::core {

using Group = std::optional<ncore::OutboundGroup>;
using Groups = std::vector<ncore::OutboundGroup>;

foundation::StreamProvider<Group> liveProxyGroupProvider(
    "liveProxyGroupProvider", [](foundation::Ref& ref) -> foundation::Stream<Group> {
      ref.watch(coreRestartSignalProvider);
      // While the service is down a single empty value is sent, so listeners get an answer instead
      // of waiting.
      if (!ref.watch(serviceRunningProvider)) return foundation::Stream<Group>::single(Group());
      return ref.watch(proxyRepositoryProvider)
          ->watchGroup()
          .map([](const ProxyEither<Group>& event) { return event ? *event : Group(); });
    });

foundation::StreamProvider<Groups> activeOutboundGroupsProvider(
    "activeOutboundGroupsProvider", [](foundation::Ref& ref) -> foundation::Stream<Groups> {
      ref.watch(coreRestartSignalProvider);
      if (!ref.watch(serviceRunningProvider)) return foundation::Stream<Groups>::single(Groups());
      return ref.read(proxyRepositoryProvider)
          ->watchGroup()
          .map([](const ProxyEither<Group>& event) {
            // Two levels are unwrapped: a failed event, then a good event that carries no group.
            // Both give an empty list.
            if (!event || !*event) return Groups();
            return Groups{**event};
          });
    });

}  // namespace vesk::core
