#pragma once

#include <functional>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "providers/providers_fwd.h"

namespace vesk::account {

// What the account's flows need of the interface and of the connection, filled in by the root
// view when it is made. A function left empty is a part that is not there: no router means no
// navigation, no connection means nothing to stop, no tray means nothing to rebuild.
struct AccountShell {
  // Stops the connection when it is up or coming up; completes when it is down. Failures reach
  // the caller.
  std::function<QCoro::Task<void>()> abortConnection;
  // The tray builds its icon, tooltip and menu again (for the signed-out state).
  std::function<void()> rebuildTray;
  // Whether the router still holds its boot configuration (the full route tree is not in place).
  std::function<bool()> routerBooting;
  // The path of the router's current location.
  std::function<std::string()> currentPath;
  // Puts the page of the route named `name` over the current one.
  std::function<void(const std::string& name)> pushNamed;
};

extern foundation::Provider<std::shared_ptr<AccountShell>> accountShellProvider;

}  // namespace vesk::account
