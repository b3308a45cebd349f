/*
 * Defines the provider whose notifier just builds to 0.
 */
#include "updates/app_update/update_services.h"
#include "providers/providers.h"

namespace vesk::updates {

foundation::NotifierProvider<AppUpdateChecker> appUpdateCheckerProvider("appUpdateCheckerProvider");

}  // namespace vesk::updates
