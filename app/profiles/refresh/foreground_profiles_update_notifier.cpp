#include "profiles/refresh/foreground_profiles_update_notifier.h"
#include "providers/providers.h"

namespace vesk::profiles {

QCoro::Task<void> ForegroundProfilesUpdateNotifier::cacheStandbyAfterSignIn() { co_return; }

foundation::NotifierProvider<ForegroundProfilesUpdateNotifier>
    foregroundProfilesUpdateNotifierProvider("foregroundProfilesUpdateNotifierProvider");

}  // namespace vesk::profiles
