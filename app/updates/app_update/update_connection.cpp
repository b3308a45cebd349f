#include "updates/app_update/update_connection.h"

#include "providers/providers.h"
#include "updates/connection_up.h"

namespace vesk::updates {

// Until the connection state holder is part of the app, the connection is never up: there is
// nothing to take down and nothing to bring up again.
foundation::Provider<UpdateConnection> updateConnectionProvider(
    "updateConnectionProvider", [](foundation::Ref& ref) {
      auto* container = &ref.container();
      const auto connected = [container] { return container->read(connectionUpProvider); };
      return UpdateConnection{
          .connected = connected,
          .settledDisconnected = [connected]() -> QCoro::Task<bool> { co_return !connected(); },
          .abortConnection = []() -> QCoro::Task<void> { co_return; },
          .reconnectIfDisconnected = []() -> QCoro::Task<void> { co_return; },
      };
    });

}  // namespace vesk::updates
