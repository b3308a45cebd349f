/*
 * Feeds the update dialog from three providers: the checker's state, the connection and the texts.
 * A change in one of them runs refresh(), which works out the changing fields anew and emits a
 * single signal for them all. The two actions only ask the checker to act; the view moves on when
 * the checker's new state comes back through refresh(). showAppUpdateDialog() owns the model while
 * it waits for the dialog and turns the result into the user's choice.
 */
#include "ui/update/app_update_dialog.h"

#include <QQmlEngine>

#include "async/unhandled_errors.h"
#include "i18n/translations.h"
#include "ui/dialogs/dialog_host.h"
#include "ui/update/update_texts.h"
#include "updates/app_update/app_update_checker.h"
#include "updates/connection_up.h"

namespace vesk::ui {
namespace {

constexpr std::int64_t kMegabyte = 1048576;

// The dialog's view may still read the model while it goes: the model goes after it.
struct DeleteLater {
  // Deletion waits for the event loop, so bindings that run while the dialog closes still find a
  // live object.
  void operator()(QObject* object) const { object->deleteLater(); }
};

}  // namespace

AppUpdateDialogModel::AppUpdateDialogModel(foundation::ProviderContainer& container,
                                           updates::AppUpdateManifest offer)
    : container_(container), offer_(std::move(offer)) {
  // The model is owned by the coroutine that shows the dialog, so the QML engine must not collect
  // it as garbage.
  QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
  auto refreshOn = [this](const auto*, const auto&) { refresh(); };
  state_ = container_.listen(updates::appUpdateCheckerProvider, refreshOn);
  connection_ = container_.listen(updates::connectionUpProvider, refreshOn);
  texts_ = container_.listen(i18n::translationsProvider, refreshOn);
  refresh();
}

AppUpdateDialogModel::~AppUpdateDialogModel() = default;

void AppUpdateDialogModel::refresh() {
  const auto texts = container_.read(i18n::translationsProvider).valueOr(nullptr);
  // Until the texts have loaded the fields keep their earlier values and no signal goes out; the
  // subscription to the texts brings the next try.
  if (!texts) return;
  const auto& dialog = texts->dialogs().appUpdate();
  const auto state = container_.read(updates::appUpdateCheckerProvider);
  connected_ = container_.read(updates::connectionUpProvider);
  body_ =
      dialog.body({.version = offer_.version, .size = megabytesForDisplay(offer_.installer.size)});
  // Cleared first, so that a phase which sets none of these shows nothing left over from the one
  // before, such as a failure text after a return to the offer.
  progressText_.clear();
  progress_ = -1;
  failureKind_.clear();
  holdOpen_ = updates::isBusyPhase(state.phase);
  if (!state.phase) {
    phase_ = QStringLiteral("offer");
  } else if (const auto* downloading = std::get_if<updates::UpdateDownloading>(&*state.phase)) {
    phase_ = QStringLiteral("downloading");
    // The received part is cut to whole megabytes while the total is rounded: 5.5 MB of 5.5 MB
    // reads as 5 of 6.
    progressText_ = dialog.downloading({.downloaded = downloading->received / kMegabyte,
                                        .total = megabytesForDisplay(downloading->total)});
    // A total of 0 gives 0.0, which avoids the division and keeps the bar apart from the endless
    // one that -1 stands for.
    progress_ = downloading->total > 0 ? static_cast<double>(downloading->received) /
                                             static_cast<double>(downloading->total)
                                       : 0.0;
  } else if (std::holds_alternative<updates::UpdateVerifying>(*state.phase)) {
    phase_ = QStringLiteral("verifying");
    progressText_ = dialog.verifying();
  } else if (std::holds_alternative<updates::UpdateInstalling>(*state.phase)) {
    phase_ = QStringLiteral("installing");
    progressText_ = dialog.installing();
  } else if (const auto* failed = std::get_if<updates::UpdateFailed>(&*state.phase)) {
    phase_ = QStringLiteral("failed");
    failureKind_ = QString::fromStdString(foundation::enumName(failed->kind));
    switch (failed->kind) {
      case updates::UpdateFailure::download:
        progressText_ = dialog.failedDownload();
        break;
      case updates::UpdateFailure::damaged:
        progressText_ = dialog.failedDamaged();
        break;
      case updates::UpdateFailure::launch:
        progressText_ = dialog.failedLaunch();
        break;
    }
  }
  emit changed();
}

void AppUpdateDialogModel::install() {
  // A second click once the phase has left the offer, or a click without a connection, starts
  // nothing.
  if (!connected_ || phase_ != QStringLiteral("offer")) return;
  foundation::runDetached(
      container_.notifier(updates::appUpdateCheckerProvider)->downloadAndInstallUpdate(offer_));
}

void AppUpdateDialogModel::cancelDownload() {
  container_.notifier(updates::appUpdateCheckerProvider)->cancelUpdateDownload();
}

QCoro::Task<std::optional<updates::AppUpdateChoice>> showAppUpdateDialog(
    foundation::ProviderContainer& container, updates::AppUpdateManifest offer) {
  // Held in the coroutine's frame, the model outlives the wait below, during which the dialog uses
  // it through a plain pointer.
  const std::unique_ptr<AppUpdateDialogModel, DeleteLater> model(
      new AppUpdateDialogModel(container, std::move(offer)));
  auto dialogs = container.read(dialogNotifierProvider);
  const auto result = co_await showAppDialog(
      *dialogs,
      DialogContent{"AppUpdateDialog",
                    {{"model", QVariant::fromValue(static_cast<QObject*>(model.get()))}}});
  if (!result) co_return std::nullopt;
  co_return foundation::enumFromName<updates::AppUpdateChoice>(result->toString().toStdString());
}

}  // namespace vesk::ui
