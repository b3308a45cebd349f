/*
 * Passes the service's running state on; watching it makes this value follow each change.
 */
#include "updates/connection_up.h"

#include "core/state/service_running.h"
#include "providers/providers.h"

namespace vesk::updates {

foundation::Provider<bool> connectionUpProvider("connectionUpProvider", [](foundation::Ref& ref) {
  return ref.watch(core::serviceRunningProvider);
});

}  // namespace vesk::updates
