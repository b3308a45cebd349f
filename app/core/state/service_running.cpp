/*
 * Reduces the connection notifier's state to one boolean that other providers can watch.
 */
#include "core/state/service_running.h"

#include "core/state/connection_notifier.h"

namespace vesk::core {

foundation::Provider<bool> serviceRunningProvider("serviceRunningProvider",
                                                  [](foundation::Ref& ref) {
                                                    const auto state =
                                                        ref.watch(connectionNotifierProvider);
                                                    // An error counts as not running even if a value is
                                                    // held beside it, and hasValue() must come before
                                                    // the dereference.
                                                    return !state.hasError() && state.hasValue() &&
                                                           isConnected(*state.valueOrNone());
                                                  });

}  // namespace vesk::core
