#pragma once

#include "preferences/preferences_providers.h"
#include "records/enum_names.h"

namespace vesk::ui {

VESK_ENUM(AppThemeMode, system, light, dark)

// The chosen theme mode, kept under "theme_mode" by member name.
class ThemeModeNotifier : public foundation::Notifier<AppThemeMode> {
 public:
  AppThemeMode build() override;
  // Switches at once, then stores the choice; completes once the store has taken it.
  QCoro::Task<void> changeThemeMode(AppThemeMode mode);
};
extern foundation::NotifierProvider<ThemeModeNotifier> themePreferencesProvider;

}  // namespace vesk::ui
