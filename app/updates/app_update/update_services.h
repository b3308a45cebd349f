#pragma once

#include "providers/providers.h"

namespace vesk::updates {

// The periodic rule-set and app-update checks, alive while a profile exists.
class RulesetUpdater : public foundation::Notifier<int> {
 public:
  int build() override { return 0; }
};
class AppUpdateChecker : public foundation::Notifier<int> {
 public:
  int build() override { return 0; }
};

extern foundation::NotifierProvider<RulesetUpdater> rulesetUpdaterProvider;
extern foundation::NotifierProvider<AppUpdateChecker> appUpdateCheckerProvider;

}  // namespace vesk::updates
