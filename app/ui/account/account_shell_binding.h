#pragma once

#include <memory>

#include "providers/providers_fwd.h"

namespace vesk::ui {

class AppRouter;

// Hands the account's flows the root view's router, the connection the shell drives and the tray
// (see account::AccountShell); unbind takes them back when the root view goes.
void bindAccountShell(foundation::ProviderContainer& container,
                      const std::shared_ptr<AppRouter>& router);
void unbindAccountShell(foundation::ProviderContainer& container);

}  // namespace vesk::ui
