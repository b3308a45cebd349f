/*
 * Supplies the default IP-routing watch and derives from it a plain boolean that listeners can
 * follow.
 */
#include "profiles/refresh/ip_routing_watch.h"

#include "providers/providers.h"

namespace vesk::profiles {

foundation::Provider<IpRoutingWatch> ipRoutingWatchProvider(
    "ipRoutingWatchProvider", [](foundation::Ref&) {
      // Both functions are filled in, so code calling them works without an override.
      return IpRoutingWatch{.alertUp = [](foundation::Ref&) { return false; },
                            .checkForwardingNow = []() -> QCoro::Task<bool> { co_return false; }};
    });

foundation::Provider<bool> ipRoutingAlertProvider("ipRoutingAlertProvider",
                                                  [](foundation::Ref& ref) {
                                                    const auto watch =
                                                        ref.watch(ipRoutingWatchProvider);
                                                    // An empty alertUp counts as no alert. It receives
                                                    // this provider's own ref, so whatever it watches
                                                    // through that ref can refresh the boolean.
                                                    return watch.alertUp && watch.alertUp(ref);
                                                  });

}  // namespace vesk::profiles
