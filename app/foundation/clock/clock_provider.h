#pragma once

#include <memory>

#include "clock/clock.h"
#include "providers/providers_fwd.h"

namespace vesk::foundation {

// The app's clock: the system clock, unless a test puts its own in.
extern Provider<std::shared_ptr<Clock>> clockProvider;

}  // namespace vesk::foundation
