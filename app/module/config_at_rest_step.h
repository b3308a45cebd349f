#pragma once

#include <qcoro/qcorotask.h>

#include "providers/providers.h"

namespace vesk::app {

// Seals configurations an older layout left in plaintext and removes stale leftovers.
QCoro::Task<void> runConfigAtRestMigration(foundation::ProviderContainer& root);

}  // namespace vesk::app
