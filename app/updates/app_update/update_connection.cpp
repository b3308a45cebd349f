/*
 * Adapts the connection notifier to the functions the update flow calls, binding each to the
 * provider container. The container is held as a bare pointer, so it must outlive those functions
 * and the coroutines they start. `connected` reads a value at once, while the others return tasks
 * to wait on.
 */
#include "updates/app_update/update_connection.h"

#include "core/state/connection_notifier.h"
#include "providers/providers.h"
#include "updates/connection_up.h"

namespace vesk::updates {
namespace {

// Coroutines of their own, not lambdas: a caller that stops waiting (a time limit) may drop the
// functions while the work goes on.
QCoro::Task<bool> settledDisconnected(foundation::ProviderContainer* container) {
  // Waits for the notifier's future instead of reading the current value, so a state that is still
  // loading is not judged early.
  const core::ConnectionStatus status =
      co_await container->future(core::connectionNotifierProvider);
  co_return core::isDisconnected(status);
}

QCoro::Task<void> abortConnection(foundation::ProviderContainer* container) {
  co_await container->notifier(core::connectionNotifierProvider)->abortConnection();
}

QCoro::Task<void> reconnectIfDisconnected(foundation::ProviderContainer* container) {
  co_await container->notifier(core::connectionNotifierProvider)->reconnectIfDisconnected();
}

}  // namespace

foundation::Provider<UpdateConnection> updateConnectionProvider(
    "updateConnectionProvider", [](foundation::Ref& ref) {
      auto* container = &ref.container();
      return UpdateConnection{
          .connected = [container] { return container->read(connectionUpProvider); },
          .settledDisconnected = [container] { return settledDisconnected(container); },
          .abortConnection = [container] { return abortConnection(container); },
          .reconnectIfDisconnected = [container] { return reconnectIfDisconnected(container); },
      };
    });

}  // namespace vesk::updates
