#include "ui/locations/location_in_use.h"

#include "async/unhandled_errors.h"
#include "profiles/locations/exit_location.h"
#include "profiles/locations/selected_location_notifier.h"
#include "providers/providers.h"

namespace vesk::ui {

void keepSelectedLocationInStep(foundation::ProviderContainer& container,
                                const ncore::OutboundInfo& outbound, const i18n::AppTexts& texts) {
  // The core reports an empty outbound when its stream failed or the group is missing.
  if (outbound.tag().empty() && outbound.tagdisplay().empty()) return;
  const auto described = profiles::describeExitLocation(outbound, texts);
  if (!described.named) return;
  foundation::runDetached(
      container.notifier(profiles::selectedLocationNotifierProvider)
          ->selectLocation(described.label, described.countryCode, described.mode));
}

}  // namespace vesk::ui
