#pragma once

#include <qcoro/qcorotask.h>

#include "i18n/app_locale.h"
#include "i18n/device_locale.h"
#include "providers/providers.h"

namespace vesk::i18n {

// The preference that holds the chosen locale's member name; absent while the app follows the
// device.
inline constexpr char kLocalePreferenceKey[] = "locale";

// The chosen UI language.
class LocalePreferences : public foundation::Notifier<AppLocale> {
 public:
  AppLocale build() override { return readLocalePreference(); }

  // The stored choice ("zh" stands for zhCn), else the device's locale. A stored text that names
  // no member is logged and read as English; the store keeps it.
  AppLocale readLocalePreference();

  // Switches at once, then stores the choice; completes once the store has written it.
  QCoro::Task<void> changeLocale(AppLocale locale);
};

extern foundation::NotifierProvider<LocalePreferences> localePreferencesProvider;

// The device's preferred locale, read from the platform once; tests put their own in its place.
extern foundation::Provider<DeviceLocale> deviceLocaleProvider;

}  // namespace vesk::i18n
