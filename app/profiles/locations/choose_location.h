#pragma once

#include <functional>
#include <string>

#include <qcoro/qcorotask.h>

#include "ncore.pb.h"
#include "providers/providers_fwd.h"

namespace vesk::profiles {

// A tap on a row of the locations list. While connected the outbound is selected on the core at
// once (a refusal is thrown); while disconnected it is remembered for the next connect, marked in
// the saved group, and `leaveLocations` (when given) takes the user back home.
QCoro::Task<void> chooseLocation(foundation::ProviderContainer& container, std::string groupTag,
                                 ncore::OutboundInfo outbound,
                                 std::function<void()> leaveLocations = {});

}  // namespace vesk::profiles
