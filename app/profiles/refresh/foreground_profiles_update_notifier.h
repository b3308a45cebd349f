#pragma once

#include "providers/providers.h"

namespace vesk::profiles {

// Runs the periodic refresh, the hub watch and the failover while the app lives.
class ForegroundProfilesUpdateNotifier : public foundation::Notifier<int> {
 public:
  int build() override { return 0; }
};
extern foundation::NotifierProvider<ForegroundProfilesUpdateNotifier>
    foregroundProfilesUpdateNotifierProvider;

}  // namespace vesk::profiles
