#pragma once

#include <optional>
#include <vector>

#include "core/outbounds/outbound_equality.h"
#include "ncore.pb.h"
#include "providers/providers_fwd.h"

namespace vesk::core {

// The live outbound group while connected; one none otherwise, and none after a failure of the
// group stream. Reopened at every start attempt and whenever the connection goes up or down.
extern foundation::StreamProvider<std::optional<ncore::OutboundGroup>> liveProxyGroupProvider;

// The active outbound groups (the live group alone) while connected; an empty list otherwise and
// after a failure.
extern foundation::StreamProvider<std::vector<ncore::OutboundGroup>> activeOutboundGroupsProvider;

}  // namespace vesk::core
