/*
 * Keeps the chosen UI language in step with the preference store. Reading prefers the stored name
 * and turns to the device's locale when nothing is stored; changing updates the running state
 * first and the store second.
 */
#include "i18n/locale_preferences.h"

#include "logging/logger.h"
#include "preferences/preferences_providers.h"
#include "providers/providers.h"

namespace vesk::i18n {

using foundation::enumFromName;
using foundation::enumName;
using foundation::sharedPreferencesProvider;

AppLocale LocalePreferences::readLocalePreference() {
  const auto store = ref().watch(sharedPreferencesProvider).requireValue();
  const auto stored = foundation::readPreferenceString(*store, kLocalePreferenceKey);
  if (!stored) return resolveDeviceLocale(ref().read(deviceLocaleProvider));
  // Has to come before the lookup by name: no member is called "zh", so the text would otherwise
  // be logged as an error and read as English.
  if (*stored == "zh") return AppLocale::zhCn;
  if (const auto member = enumFromName<AppLocale>(*stored)) return *member;
  foundation::loggerFor(*this).error("error setting locale: [" + *stored + "]",
                                     "no AppLocale member is named [" + *stored + "]");
  return kBaseLocale;
}

QCoro::Task<void> LocalePreferences::changeLocale(AppLocale locale) {
  // Set before the co_await, so the new language does not wait for the write.
  setState(locale);
  const auto store = ref().read(sharedPreferencesProvider).requireValue();
  // The outcome is not looked at: the running app keeps the new language either way.
  co_await store->setString(kLocalePreferenceKey, enumName(locale));
}

foundation::NotifierProvider<LocalePreferences> localePreferencesProvider(
    "localePreferencesProvider");

foundation::Provider<DeviceLocale> deviceLocaleProvider("deviceLocaleProvider",
                                                        [](foundation::Ref&) {
                                                          return systemDeviceLocale();
                                                        });

}  // namespace vesk::i18n
