/*
 * Provides the shared shell, created with its functions empty for the interface to fill in.
 */
#include "account/watch/account_shell.h"
#include "providers/providers.h"

namespace vesk::account {

foundation::Provider<std::shared_ptr<AccountShell>> accountShellProvider(
    "accountShellProvider", [](foundation::Ref&) { return std::make_shared<AccountShell>(); });

}  // namespace vesk::account
