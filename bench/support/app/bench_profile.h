#pragma once

#include <string>

#include <qcoro/qcorotask.h>

#include "providers/providers.h"

namespace vesk::bench {

// Stores `config` as the active remote profile "bench" without a local proxy, sets the core up
// and waits for the connection's first state. Throws when a step fails.
QCoro::Task<void> setUpCoreWithProfile(foundation::ProviderContainer& container,
                                       std::string config);

}  // namespace vesk::bench
