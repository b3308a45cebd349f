/*
 * Defines the providers through which the expiry watchdog and the renewal redirect are reached.
 */
#include "account/watch/account_services.h"
#include "providers/providers.h"

namespace vesk::account {

foundation::NotifierProvider<ExpiryWatchdog> expiryWatchdogProvider("expiryWatchdogProvider");
foundation::NotifierProvider<AccountRedirect> accountRedirectProvider("accountRedirectProvider");

}  // namespace vesk::account
