#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include "i18n/app_texts.h"
#include "providers/providers_fwd.h"
#include "ui/theme/app_theme_mode.h"
#include "ui/window/close_behaviour.h"

namespace vesk::ui {

// The labels the settings screen and its pickers show for a theme mode and a close action.
QString themeModeLabel(const i18n::AppTexts& texts, AppThemeMode mode);
QString closeActionLabel(const i18n::AppTexts& texts, ActionsAtClosing action);

// The three pickers of the settings screen: each shows its choices on the root navigator with the
// current one checked and stores what the user picks (the same choice again included); a
// dismissed picker changes nothing.
QCoro::Task<void> pickLanguage(foundation::ProviderContainer& container);
QCoro::Task<void> pickThemeMode(foundation::ProviderContainer& container);
QCoro::Task<void> pickCloseAction(foundation::ProviderContainer& container);

// The value dialog of the connection test address: its text is written as given (the preference
// refuses one that is not an address and keeps the old value); "Reset" goes back to the default.
QCoro::Task<void> editConnectionTestUrl(foundation::ProviderContainer& container);

}  // namespace vesk::ui
