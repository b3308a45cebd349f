#pragma once

#include <expected>
#include <string>

#include <QString>
#include <QStringList>

#include "i18n/app_locale.h"
#include "providers/providers_fwd.h"

namespace vesk::i18n {

// The families the screens draw with. The Persian one is Vazirmatn, built in under the name the
// themes ask for; every other language draws with Geist.
inline constexpr char kLatinFontFamily[] = "Geist";
inline constexpr char kPersianFontFamily[] = "Shabnam";

// The family the themes take while `locale` is chosen.
QString fontFamilyFor(AppLocale locale);

// A font built into the app that the font database refused.
struct AppFontError {
  std::string message;
  bool operator==(const AppFontError&) const = default;
};

// Registers the fonts built into the app with the font database, so no screen depends on the
// fonts of the machine; gives the families registered. Once registered, later calls give the same
// families without registering again. Needs the GUI application and its thread.
std::expected<QStringList, AppFontError> loadAppFonts();

// The family of the chosen locale, following localePreferencesProvider.
extern foundation::Provider<QString> fontFamilyProvider;

}  // namespace vesk::i18n
