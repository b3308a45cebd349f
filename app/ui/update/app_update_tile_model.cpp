/*
 * Drives the about screen's update row from the texts, the checker's state and the connection.
 * refresh() picks one of three kinds and its wording, and tap() acts on the kind picked last, so
 * what a tap does matches what the row shows. The manual check runs as a coroutine apart from the
 * row and reports its outcome through toasts.
 */
#include "ui/update/app_update_tile_model.h"

#include "account/notices/in_app_notification_controller.h"
#include "async/unhandled_errors.h"
#include "i18n/translations.h"
#include "ui/links/launch_url.h"
#include "updates/app_update/app_update_checker.h"
#include "updates/connection_up.h"

namespace vesk::ui {

QCoro::Task<void> runManualUpdateCheck(foundation::ProviderContainer& container) {
  // Everything it reports through is taken now: the check may outlast the screen.
  auto checker = container.notifier(updates::appUpdateCheckerProvider);
  auto toasts = container.read(account::inAppNotificationControllerProvider);
  // The texts must have loaded before a check is started, since there is no fallback for them
  // here.
  const auto texts = container.read(i18n::translationsProvider).requireValue();
  const auto outcome = co_await checker->manualUpdateCheck();
  const auto& update = texts->pages().about().update();
  switch (outcome) {
    case updates::AppUpdateOutcome::upToDate:
      account::showSuccessToast(*toasts, update.upToDate().toStdString());
      break;
    case updates::AppUpdateOutcome::failed:
    case updates::AppUpdateOutcome::refused:
      account::showErrorNotice(*toasts, update.failed().toStdString());
      break;
    // Neither outcome gets a toast: an offer has its own dialog.
    case updates::AppUpdateOutcome::offered:
    case updates::AppUpdateOutcome::notDue:
      break;
  }
}

AppUpdateTileModel::~AppUpdateTileModel() = default;

void AppUpdateTileModel::attached(foundation::ProviderContainer& container) {
  auto refreshOn = [this](const auto*, const auto&) { refresh(); };
  keep(container.listen(i18n::translationsProvider, refreshOn));
  keep(container.listen(updates::appUpdateCheckerProvider, refreshOn));
  keep(container.listen(updates::connectionUpProvider, refreshOn));
  // Fills the row at once instead of waiting for the first change in a provider.
  refresh();
}

void AppUpdateTileModel::refresh() {
  auto& c = *container();
  const auto texts = c.read(i18n::translationsProvider).valueOr(nullptr);
  if (!texts) return;
  const auto& update = texts->pages().about().update();
  const auto state = c.read(updates::appUpdateCheckerProvider);
  enabled_ = true;
  subtitle_.clear();
  // An offer comes before the connection: once one is known, the row keeps showing it when the
  // connection drops, and stays enabled even during a check.
  if (state.offer) {
    kind_ = QStringLiteral("offer");
    title_ = update.available({.version = state.offer->version});
  } else if (c.read(updates::connectionUpProvider)) {
    kind_ = QStringLiteral("check");
    title_ = update.check();
    if (state.checking) subtitle_ = update.checking();
    // Disabling the row makes tap() return early, so it can't start a second check while one runs.
    enabled_ = !state.checking;
  } else {
    kind_ = QStringLiteral("website");
    title_ = update.website();
    subtitle_ = update.websiteSubtitle();
  }
  emit changed();
}

void AppUpdateTileModel::tap() {
  if (!container() || !enabled_) return;
  if (kind_ == QStringLiteral("offer")) {
    foundation::runDetached(
        container()->notifier(updates::appUpdateCheckerProvider)->promptForUpdate());
  } else if (kind_ == QStringLiteral("check")) {
    // The coroutine is given the container and not the row, so it can finish after the row has
    // been destroyed.
    foundation::runDetached(runManualUpdateCheck(*container()));
  } else {
    Links().openAccountPage();
  }
}

}  // namespace vesk::ui
