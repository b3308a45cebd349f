#pragma once

#include "providers/providers.h"
#include "updates/rulesets/ruleset_updater.h"

namespace vesk::updates {

// The periodic app-update check, alive while a profile exists.
class AppUpdateChecker : public foundation::Notifier<int> {
 public:
  int build() override { return 0; }
};

extern foundation::NotifierProvider<AppUpdateChecker> appUpdateCheckerProvider;

}  // namespace vesk::updates
