/*
 * Connects the account code to the user interface by filling a shared object with callbacks, and
 * later empties it. The router is held weakly, but the container through a plain pointer, so the
 * callbacks must be unbound before the container goes.
 */
#include "ui/account/account_shell_binding.h"

#include "account/watch/account_shell.h"
#include "providers/providers.h"
#include "ui/router/app_router.h"
#include "ui/shell/shell_connection.h"
#include "ui/tray/system_tray_notifier.h"

namespace vesk::ui {

void bindAccountShell(foundation::ProviderContainer& container,
                      const std::shared_ptr<AppRouter>& router) {
  auto shell = container.read(account::accountShellProvider);
  std::weak_ptr<AppRouter> weak = router;
  auto* owner = &container;
  shell->abortConnection = [owner]() -> QCoro::Task<void> {
    // The capture is used only before the wait, so clearing the shell meanwhile does not matter to
    // this coroutine.
    const auto connection = owner->read(shellConnectionProvider);
    co_await connection->abortConnection();
  };
  shell->rebuildTray = [owner] { owner->invalidate(systemTrayNotifierProvider); };
  shell->routerBooting = [weak] {
    const auto router = weak.lock();
    // A router that is gone counts as still booting; the callbacks below then give an empty path
    // and drop the push.
    return !router || router->booting();
  };
  shell->currentPath = [weak] {
    const auto router = weak.lock();
    return router ? std::string(pathOf(router->location().toStdString())) : std::string();
  };
  shell->pushNamed = [weak](const std::string& name) {
    if (const auto router = weak.lock()) router->pushNamed(QString::fromStdString(name));
  };
}

void unbindAccountShell(foundation::ProviderContainer& container) {
  *container.read(account::accountShellProvider) = {};
}

}  // namespace vesk::ui
