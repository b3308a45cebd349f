/*
 * Holds the sort mode of the locations list, with the preference store behind it. build() starts
 * from `name` and replaces it only with a stored text that names a mode; changeSort() updates the
 * state first and the store second.
 */
#include "profiles/locations/proxies_sort_notifier.h"

#include "logging/logger.h"
#include "preferences/preferences_providers.h"

namespace vesk::profiles {

ProxiesSort ProxiesSortNotifier::build() {
  ProxiesSort sort = ProxiesSort::name;
  try {
    if (const auto stored = foundation::openedPreferences(ref())->getString(kProxiesSortModeKey))
      sort = foundation::enumFromName<ProxiesSort>(*stored).value_or(ProxiesSort::name);
  } catch (const foundation::PreferenceTypeError& error) {
    // A stored value of the wrong type is only logged; `sort` still holds `name`.
    foundation::loggerFor(*this).warning(std::string("error getting preference[") +
                                         kProxiesSortModeKey + "]: " + error.what());
  }
  foundation::loggerFor(*this).info("sort proxies by: [" + foundation::enumName(sort) + "]");
  return sort;
}

QCoro::Task<void> ProxiesSortNotifier::changeSort(ProxiesSort sort) {
  // Set before the await, so listeners need not wait for the write. A failed write is logged and
  // the new mode stays in use.
  setState(sort);
  auto store = foundation::openedPreferences(ref());
  if (!co_await store->setString(kProxiesSortModeKey, foundation::enumName(sort)))
    foundation::loggerFor(*this).warning("could not store the sort mode");
}

foundation::NotifierProvider<ProxiesSortNotifier> proxiesSortNotifierProvider(
    "proxiesSortNotifierProvider");

}  // namespace vesk::profiles
