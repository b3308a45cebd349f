/*
 * Mirrors a set of providers into plain fields for the settings page and turns the page's actions
 * into preference writes. Any change in a followed provider runs refresh, which reads all the
 * values again and emits one changed signal. The setters do not touch the fields: a new value goes
 * to its notifier and comes back through the provider, so the page shows what is stored and not
 * what was asked for. Actions do nothing while there is no container.
 */
#include "ui/settings/settings_model.h"

#include <QPointer>
#include <QStringList>

#include "async/unhandled_errors.h"
#include "core/config/config_option_preferences.h"
#include "i18n/locale_preferences.h"
#include "i18n/translations.h"
#include "profiles/data/profile_providers.h"
#include "ui/autostart/auto_start_notifier.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/settings/native_language_name.h"
#include "ui/settings/preference_pickers.h"
#include "ui/theme/app_theme_mode.h"
#include "ui/window/close_behaviour.h"
#include "ui/window/window_preferences.h"

namespace vesk::ui {
namespace {

QCoro::Task<void> switchAutoStart(foundation::ProviderContainer& container, bool on) {
  auto notifier = container.notifier(autoStartNotifierProvider);
  // Both calls give a result that is tested for success. On failure its error text is wrapped in
  // an exception, since the error hook takes an exception pointer.
  const auto done =
      on ? co_await notifier->enableAutoStart() : co_await notifier->disableAutoStart();
  // The switch stays where it was; the service's failure goes to the app's error hook.
  if (!done)
    foundation::reportUnhandledError(
        std::make_exception_ptr(AutoStartError(done.error().toStdString())));
}

}  // namespace

SettingsModel::~SettingsModel() = default;

template <class P>
void SettingsModel::follow(const P& provider) {
  using S = typename P::StateType;
  // The old and new values are ignored because refresh reads everything again. The callback holds
  // a bare this, so it must not fire once the model is gone.
  keep(container()->listen(provider, [this](const S*, const S&) { refresh(); }));
}

// The list matches what refresh reads; a provider read there but not followed here would leave its
// value stale on the page. Both follow and refresh use container(), so it must already be set when
// this runs.
void SettingsModel::attached(foundation::ProviderContainer& container) {
  static_cast<void>(container);
  follow(i18n::translationsProvider);
  follow(i18n::localePreferencesProvider);
  follow(themePreferencesProvider);
  follow(actionAtCloseProvider());
  follow(core::blockAdsPreference());
  follow(autoStartNotifierProvider);
  follow(silentStartProvider());
  follow(core::disableMemoryLimitPreference());
  follow(core::connectionTestUrlPreference());
  follow(profiles::activeProfileProvider);
  // Fills the fields from the current values, so the page need not wait for a first change.
  refresh();
}

void SettingsModel::refresh() {
  auto& c = *container();
  // The texts may not be loaded yet. The theme and close action labels are then empty, and the
  // followed translations provider runs refresh again when its state changes.
  const auto texts = c.read(i18n::translationsProvider).valueOr(nullptr);
  const auto mode = c.read(themePreferencesProvider);
  const auto profile = c.read(profiles::activeProfileProvider);
  // A profile that is still loading counts as none, even if the state carries a value.
  hasActiveProfile_ = !profile.isLoading() && profile.valueOr(std::nullopt).has_value();
  languageName_ = nativeLanguageName(c.read(i18n::localePreferencesProvider));
  themeMode_ = QString::fromStdString(foundation::enumName(mode));
  themeModeLabel_ = texts ? ui::themeModeLabel(*texts, mode) : QString();
  closeActionLabel_ =
      texts ? ui::closeActionLabel(*texts, c.read(actionAtCloseProvider())) : QString();
  blockAds_ = c.read(core::blockAdsPreference());
  autoStart_ = c.read(autoStartNotifierProvider).valueOr(false);
  silentStart_ = c.read(silentStartProvider());
  // The preference stores the opposite of the switch: a stored true for "disable" shows the memory
  // limit as off.
  memoryLimit_ = !c.read(core::disableMemoryLimitPreference());
  connectionTestUrl_ = QString::fromStdString(c.read(core::connectionTestUrlPreference()));
  emit changed();
}

void SettingsModel::pickLanguage() {
  if (container()) foundation::runDetached(ui::pickLanguage(*container()));
}

void SettingsModel::pickThemeMode() {
  if (container()) foundation::runDetached(ui::pickThemeMode(*container()));
}

void SettingsModel::pickCloseAction() {
  if (container()) foundation::runDetached(ui::pickCloseAction(*container()));
}

void SettingsModel::setBlockAds(bool on) {
  if (!container()) return;
  // The write runs detached because a setter called from QML cannot await it.
  foundation::runDetached(container()->notifier(core::blockAdsPreference())->updatePreference(on));
}

void SettingsModel::setAutoStart(bool on) {
  if (container()) foundation::runDetached(switchAutoStart(*container(), on));
}

void SettingsModel::setSilentStart(bool on) {
  if (!container()) return;
  foundation::runDetached(container()->notifier(silentStartProvider())->updatePreference(on));
}

// Turns the switch back into the stored form, mirroring refresh: on = true writes false to the
// "disable" preference. The two negations must change together, or the switch would show the
// reverse of what was set.
void SettingsModel::setMemoryLimit(bool on) {
  if (!container()) return;
  foundation::runDetached(
      container()->notifier(core::disableMemoryLimitPreference())->updatePreference(!on));
}

void SettingsModel::editConnectionTestUrl() {
  if (container()) foundation::runDetached(ui::editConnectionTestUrl(*container()));
}

}  // namespace vesk::ui
