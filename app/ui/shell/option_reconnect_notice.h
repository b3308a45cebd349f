#pragma once

#include "providers/providers.h"

namespace vesk::ui {

// While the subscription lives, each restart of the connection for changed VPN options shows the
// toast "Reconnecting for taking into account the changes..." for 3 s. The options watcher does
// the restart itself; this only says so.
foundation::ProviderSubscription followOptionReconnects(foundation::ProviderContainer& container);

}  // namespace vesk::ui
