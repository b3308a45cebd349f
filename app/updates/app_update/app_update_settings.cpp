/*
 * Builds the app update's settings from the build's host constant, its trusted keys and the
 * system's UTC clock; the waits keep their declared defaults.
 */
#include "updates/app_update/app_update_settings.h"

#include "providers/providers.h"
#include "updates/updates_build_settings.h"

namespace vesk::updates {

foundation::Provider<AppUpdateSettings> appUpdateSettingsProvider(
    "appUpdateSettingsProvider", [](foundation::Ref&) {
      return AppUpdateSettings{
          .contentHost = kContentHostBaseUrl,
          .keys = trustedUpdateKeys(),
          .clock = [] { return QDateTime::currentDateTimeUtc(); },
      };
    });

}  // namespace vesk::updates
