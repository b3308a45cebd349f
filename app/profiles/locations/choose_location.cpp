/*
 * Carries out the choice of a location in one of two ways, decided once at the start by whether
 * the service runs. If it runs, the proxy is changed and nothing is saved; otherwise the outbound
 * is described, saved as the pending choice and then marked in the snapshot.
 */
#include "profiles/locations/choose_location.h"

#include "core/outbounds/proxy_snapshot_notifier.h"
#include "core/state/service_running.h"
#include "i18n/app_texts.h"
#include "i18n/translations.h"
#include "profiles/locations/exit_location.h"
#include "profiles/locations/proxies_overview_notifier.h"
#include "profiles/locations/selected_location_notifier.h"
#include "providers/providers.h"

namespace vesk::profiles {

QCoro::Task<void> chooseLocation(foundation::ProviderContainer& container, std::string groupTag,
                                 ncore::OutboundInfo outbound,
                                 std::function<void()> leaveLocations) {
  if (container.read(core::serviceRunningProvider)) {
    co_await container.notifier(proxiesOverviewNotifierProvider)
        ->changeProxy(std::move(groupTag), outbound.tag());
    co_return;
  }
  // The texts of the current locale; English while they have not loaded.
  const auto loaded = container.read(i18n::translationsProvider).valueOrNone();
  // Covers both a provider without a value and a value that is a null pointer.
  const auto texts =
      loaded && *loaded ? *loaded : std::make_shared<const i18n::AppTexts>(i18n::englishTable());
  const auto described = describeExitLocation(outbound, *texts);
  co_await container.notifier(selectedLocationNotifierProvider)
      ->savePendingChoice(described.countryCode, described.label, std::move(groupTag),
                          described.mode, outbound.tag());
  // Runs after the save has finished: if that throws, the snapshot stays unmarked and the user
  // stays on the list.
  container.notifier(core::proxySnapshotNotifierProvider)->updateSnapshotSelection(outbound.tag());
  if (leaveLocations) leaveLocations();
}

}  // namespace vesk::profiles
