/*
 * Runs the settings dialogs as coroutines that read the current value, wait for the user's answer
 * and then write it through the preference's notifier. The texts, the dialog host and the notifier
 * are fetched before the wait and live in the coroutine's frame, so the write needs nothing more
 * from the container. The label functions are shared, so a choice in a picker reads the same as
 * the value on the settings screen.
 */
#include "ui/settings/preference_pickers.h"

#include <QStringList>

#include "async/unhandled_errors.h"
#include "core/config/config_option_preferences.h"
#include "i18n/locale_preferences.h"
#include "i18n/translations.h"
#include "providers/providers.h"
#include "ui/dialogs/choice_dialog.h"
#include "ui/settings/native_language_name.h"

namespace vesk::ui {
namespace {

// The texts shown now; the start-up step "translations" has loaded them before any screen. Each
// picker takes what it writes through before it waits: it never reads the container after.
std::shared_ptr<const i18n::AppTexts> currentTexts(foundation::ProviderContainer& container) {
  return container.read(i18n::translationsProvider).requireValue();
}

}  // namespace

QString themeModeLabel(const i18n::AppTexts& texts, AppThemeMode mode) {
  const auto& modes = texts.pages().settings().general().themeModes();
  // The system case leaves the switch to share the final return, which also gives a value outside
  // the enum a label. With no default branch, a compiler can still warn when a new mode is not
  // handled.
  switch (mode) {
    case AppThemeMode::light:
      return modes.light();
    case AppThemeMode::dark:
      return modes.dark();
    case AppThemeMode::system:
      break;
  }
  return modes.system();
}

QString closeActionLabel(const i18n::AppTexts& texts, ActionsAtClosing action) {
  // As with the theme modes, the last choice is returned after the switch: ask, or an unknown
  // value, gives the "ask each time" text.
  switch (action) {
    case ActionsAtClosing::hide:
      return texts.dialogs().windowClosing().keepRunning();
    case ActionsAtClosing::exit:
      return texts.common().exit();
    case ActionsAtClosing::ask:
      break;
  }
  return texts.dialogs().windowClosing().askEachTime();
}

QCoro::Task<void> pickLanguage(foundation::ProviderContainer& container) {
  const auto texts = currentTexts(container);
  auto dialogs = container.read(dialogNotifierProvider);
  auto locale = container.notifier(i18n::localePreferencesProvider);
  // The title, the current locale and the list of choices are arguments, so they are evaluated
  // before the coroutine suspends. Language names come from the fixed table and not from the
  // texts, so this label function captures nothing.
  const auto picked = co_await showChoiceDialog<i18n::AppLocale>(
      *dialogs, texts->pages().settings().general().kLocale(),
      container.read(i18n::localePreferencesProvider), i18n::appLocales(),
      [](const i18n::AppLocale& locale) { return nativeLanguageName(locale); });
  if (picked) co_await locale->changeLocale(*picked);
}

QCoro::Task<void> pickThemeMode(foundation::ProviderContainer& container) {
  const auto texts = currentTexts(container);
  auto dialogs = container.read(dialogNotifierProvider);
  auto theme = container.notifier(themePreferencesProvider);
  // The label function refers to the local texts, which stay alive in the coroutine's frame for as
  // long as the dialog is awaited.
  const auto picked = co_await showChoiceDialog<AppThemeMode>(
      *dialogs, texts->pages().settings().general().themeMode(),
      container.read(themePreferencesProvider), foundation::enumValues<AppThemeMode>(),
      [&texts](const AppThemeMode& mode) { return themeModeLabel(*texts, mode); });
  if (picked) co_await theme->changeThemeMode(*picked);
}

QCoro::Task<void> pickCloseAction(foundation::ProviderContainer& container) {
  const auto texts = currentTexts(container);
  auto dialogs = container.read(dialogNotifierProvider);
  auto closeAction = container.notifier(actionAtCloseProvider());
  const auto picked = co_await showChoiceDialog<ActionsAtClosing>(
      *dialogs, texts->pages().settings().general().actionAtClosing(),
      container.read(actionAtCloseProvider()), foundation::enumValues<ActionsAtClosing>(),
      [&texts](const ActionsAtClosing& action) { return closeActionLabel(*texts, action); });
  // An empty result means nothing was picked, and the write is skipped. Picking the current action
  // again is still a result and is written.
  if (picked) co_await closeAction->updatePreference(*picked);
}

QCoro::Task<void> editConnectionTestUrl(foundation::ProviderContainer& container) {
  const auto& provider = core::connectionTestUrlPreference();
  auto notifier = container.notifier(provider);
  const auto texts = container.read(i18n::translationsProvider).requireValue();
  QStringList suggestions;
  // The preference holds standard strings while the dialog takes Qt ones, so the offered values
  // are converted here and the entered text is converted back before the write.
  for (const auto& url : notifier->offeredValues()) suggestions << QString::fromStdString(url);
  const auto title = texts->pages().settings().general().connectionTestUrl();
  auto dialogs = container.read(dialogNotifierProvider);
  const auto entered = co_await showAppDialog(
      *dialogs, DialogContent{"PreferenceValueDialog",
                              {{"title", title},
                               {"initialValue", QString::fromStdString(container.read(provider))},
                               {"suggestions", suggestions}},
                              [notifier](const QString& action) {
                                // Reset does not travel through the dialog's result: it runs as a
                                // detached task, because this callback cannot await. The notifier
                                // is captured by value, so the callback does not depend on the
                                // coroutine's local variable.
                                if (action == QStringLiteral("reset"))
                                  foundation::runDetached(notifier->resetPreference());
                              }});
  // Without an entered value the coroutine ends before the write, so dismissing the dialog does
  // not store an empty address.
  if (!entered) co_return;
  co_await notifier->updatePreference(entered->toString().toStdString());
}

}  // namespace vesk::ui
