/*
 * Defines the provider object of ActiveProxyNotifier and gives it its name.
 */
#include "core/connection/active_proxy_notifier.h"
#include "providers/providers.h"

namespace vesk::core {

foundation::AsyncNotifierProvider<ActiveProxyNotifier> activeProxyNotifierProvider(
    "activeProxyNotifierProvider");

}  // namespace vesk::core
