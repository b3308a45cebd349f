#pragma once

#include "providers/providers.h"
#include "updates/rulesets/ruleset_updater.h"

namespace vesk::updates {

// Not built yet: the periodic app-update check. A placeholder, kept alive by the root view while
// a profile exists, that does nothing; its own issue builds it.
class AppUpdateChecker : public foundation::Notifier<int> {
 public:
  int build() override { return 0; }
};

extern foundation::NotifierProvider<AppUpdateChecker> appUpdateCheckerProvider;

}  // namespace vesk::updates
