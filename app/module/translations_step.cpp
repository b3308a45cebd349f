#include "module/translations_step.h"

#include "i18n/app_fonts.h"
#include "i18n/locale_preferences.h"
#include "i18n/translations.h"
#include "logging/logger.h"

namespace vesk::app {

QCoro::Task<void> loadTranslations(foundation::ProviderContainer& root) {
  // The typefaces that draw the texts come with the app, registered before any screen shows.
  // Without them the screens still show, in the machine's fonts.
  if (auto fonts = i18n::loadAppFonts(); !fonts)
    foundation::namedLogger("bootstrap")
        .error("cannot load the app's fonts [" + fonts.error().message + "]");
  auto texts = co_await root.future(i18n::translationsProvider);
  static_cast<void>(texts);
}

foundation::ProviderSubscription applyLocale(foundation::ProviderContainer& container,
                                             ui::AppRoot& appRoot) {
  auto show = [&appRoot](i18n::AppLocale locale) {
    const bool rightToLeft = locale == i18n::AppLocale::ar || locale == i18n::AppLocale::fa;
    appRoot.setLocale(i18n::localeTag(locale), i18n::fontFamilyFor(locale), rightToLeft);
  };
  return container.listen(
      i18n::localePreferencesProvider,
      [show](const i18n::AppLocale*, const i18n::AppLocale& locale) { show(locale); }, true);
}

}  // namespace vesk::app
