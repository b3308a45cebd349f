// The hub failover of the refresh holder.

#include "profiles/config/config_slot.h"
#include "profiles/refresh/foreground_profiles_update_notifier.h"

namespace vesk::profiles {

QCoro::Task<void> ForegroundProfilesUpdateNotifier::returnToPrimary(RemoteProfile /*profile*/,
                                                                    bool withRestart,
                                                                    bool /*askAccount*/) {
  const auto prefs = preferences();
  co_await prefs.remove(kActiveConfigSlotKey);
  co_await prefs.remove(kHubStandbySinceKey);
  co_await prefs.remove(kHubPrimaryDigestKey);
  co_await prefs.remove(kHubPrimaryTierKey);
  if (!withRestart) co_return;
  // Not built yet: the restart onto the primary configuration and its probe, which need the
  // connection state holder. The next connect runs the primary configuration.
}

}  // namespace vesk::profiles
