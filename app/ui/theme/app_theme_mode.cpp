#include "ui/theme/app_theme_mode.h"

namespace vesk::ui {

namespace {
constexpr char kThemeModeKey[] = "theme_mode";
}

AppThemeMode ThemeModeNotifier::build() {
  try {
    auto stored =
        foundation::readPreferenceString(*foundation::openedPreferences(ref()), kThemeModeKey);
    // Exact and case-sensitive; "black" is the stored name of an older dark variant.
    if (stored == "light") return AppThemeMode::light;
    if (stored == "dark" || stored == "black") return AppThemeMode::dark;
  } catch (const std::exception& error) {
    foundation::loggerFor(*this).warning(std::string("error reading theme mode: ") + error.what());
  }
  return AppThemeMode::system;
}

QCoro::Task<void> ThemeModeNotifier::changeThemeMode(AppThemeMode mode) {
  // The palette changes at once; a store that cannot write leaves the choice for this run only.
  setState(mode);
  auto store = foundation::openedPreferences(ref());
  co_await store->setString(kThemeModeKey, foundation::enumName(mode));
}

foundation::NotifierProvider<ThemeModeNotifier> themePreferencesProvider(
    "themePreferencesProvider");

}  // namespace vesk::ui
