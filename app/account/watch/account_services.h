#pragma once

// The account's background services, which the root view keeps alive while a profile exists: the
// reminders' monitor, the renewal redirect and the expiry watchdog.
#include "account/reminders/notification_monitor.h"
#include "account/watch/account_redirect.h"
#include "account/watch/expiry_watchdog.h"
