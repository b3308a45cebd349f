#pragma once

#include <qcoro/qcorotask.h>

#include "profiles/locations/exit_location.h"
#include "providers/providers.h"

namespace vesk::profiles {

// The preference that keeps the sort mode, by member name.
inline constexpr char kProxiesSortModeKey[] = "proxies_sort_mode";

// The order of the locations list: read once from the preference (default `name`, also for an
// unknown stored value), changed by the sort menu.
class ProxiesSortNotifier : public foundation::Notifier<ProxiesSort> {
 public:
  ProxiesSort build() override;
  // Takes the new mode at once, then stores it.
  QCoro::Task<void> changeSort(ProxiesSort sort);
};

extern foundation::NotifierProvider<ProxiesSortNotifier> proxiesSortNotifierProvider;

}  // namespace vesk::profiles
