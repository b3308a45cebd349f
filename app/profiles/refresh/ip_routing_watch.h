#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include "providers/providers_fwd.h"

namespace vesk::profiles {

// What the hub watch and failover need of the IP-forwarding check of the egress adapter, which
// sits beside the connection: whether its alert is up, and a check run at once. Forwarding on that
// adapter explains a hub that carries nothing, so no failover follows it.
struct IpRoutingWatch {
  // True while the IP-routing alert stands.
  std::function<bool(foundation::Ref&)> alertUp;
  // Runs the forwarding check once now (it raises or clears its alert as usual); true when the
  // egress adapter forwards.
  std::function<QCoro::Task<bool>()> checkForwardingNow;
};

// The app module overrides it with the forwarding check; by default no alert is ever up and
// nothing forwards.
extern foundation::Provider<IpRoutingWatch> ipRoutingWatchProvider;
// Whether the IP-routing alert stands, as the watch listens to it.
extern foundation::Provider<bool> ipRoutingAlertProvider;

}  // namespace vesk::profiles
