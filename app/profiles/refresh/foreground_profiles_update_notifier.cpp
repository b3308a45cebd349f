#include "profiles/refresh/foreground_profiles_update_notifier.h"

namespace vesk::profiles {

foundation::NotifierProvider<ForegroundProfilesUpdateNotifier>
    foregroundProfilesUpdateNotifierProvider("foregroundProfilesUpdateNotifierProvider");

}  // namespace vesk::profiles
