#pragma once

#include "providers/providers_fwd.h"

namespace vesk::core {

// True exactly when the connection's latest status is connected: the status of a loaded state,
// or the one kept while it reloads. False before the first status and in the error state.
extern foundation::Provider<bool> serviceRunningProvider;

}  // namespace vesk::core
