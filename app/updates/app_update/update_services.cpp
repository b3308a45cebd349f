#include "updates/app_update/update_services.h"

namespace vesk::updates {

foundation::NotifierProvider<RulesetUpdater> rulesetUpdaterProvider("rulesetUpdaterProvider");
foundation::NotifierProvider<AppUpdateChecker> appUpdateCheckerProvider("appUpdateCheckerProvider");

}  // namespace vesk::updates
