#pragma once

#include "providers/providers_fwd.h"

namespace vesk::updates {

// Whether the connection is up: its current value (during a reload, the value it held before) is
// the connected status; no value counts as down. What arms the update checks.
extern foundation::Provider<bool> connectionUpProvider;

}  // namespace vesk::updates
