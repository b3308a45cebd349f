#pragma once

#include <qcoro/qcorotask.h>

#include "providers/providers.h"

namespace vesk::profiles {

// Not built yet: will run the periodic refresh, the hub watch and the failover while the app
// lives. A placeholder that does nothing; its own issue builds it.
class ForegroundProfilesUpdateNotifier : public foundation::Notifier<int> {
 public:
  int build() override { return 0; }

  // Caches the standby hub's configuration after a profile was added. The standby cache is not
  // built yet: this only marks where the add flow hands over to it.
  QCoro::Task<void> cacheStandbyAfterSignIn();
};
extern foundation::NotifierProvider<ForegroundProfilesUpdateNotifier>
    foregroundProfilesUpdateNotifierProvider;

}  // namespace vesk::profiles
