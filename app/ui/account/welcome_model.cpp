#include "ui/account/welcome_model.h"

#include <QPointer>
#include <QTimer>

#include "account/notices/in_app_notification_controller.h"
#include "async/unhandled_errors.h"
#include "profiles/add/add_profile_notifier.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/router/app_router.h"
#include "vesk/plugins/plugin_lookup.h"
#include "vesk/plugins/plugin_names.h"
#include "vesk/plugins/share.h"

namespace vesk::ui {

void WelcomeModel::attached(foundation::ProviderContainer& container) {
  followTexts([this](std::shared_ptr<const i18n::AppTexts> texts) { texts_ = std::move(texts); });
  keep(container.listen(
      profiles::addProfileNotifierProvider,
      [this](const auto*,
             const foundation::AsyncValue<std::optional<profiles::ProfileAdded>>& next) {
        busy_ = next.isLoading();
        emit changed();
      },
      true));
  // A link the router kept comes while this screen shows (or was kept before it was built). It
  // is taken after the current turn: the router is still redirecting when it arrives.
  keep(container.listen(
      pendingImportLinkProvider,
      [this](const auto*, const std::optional<std::string>& link) {
        if (link) QTimer::singleShot(0, this, [this] { takePendingLink(); });
      },
      true));
}

void WelcomeModel::takePendingLink() {
  if (!container() || asking_) return;
  const auto pending = container()->read(pendingImportLinkProvider);
  if (!pending) return;
  auto link = *pending;
  container()->notifier(pendingImportLinkProvider)->set(std::nullopt);
  foundation::runDetached(confirmImport(std::move(link)));
}

QCoro::Task<void> WelcomeModel::confirmImport(std::string link) {
  QPointer<WelcomeModel> self(this);
  if (!texts_) co_return;
  asking_ = true;
  const auto& auth = texts_->auth();
  const auto answer = co_await showConfirmDialog(*container()->read(dialogNotifierProvider),
                                                 {.title = auth.importLink().title(),
                                                  .message = auth.importLink().body(),
                                                  .cancelLabel = texts_->common().cancel(),
                                                  .confirmLabel = auth.importLink().confirm()});
  // A link the user did not confirm, or one confirmed after the screen went, is dropped.
  if (!self) co_return;
  asking_ = false;
  if (answer == true) importText(std::move(link));
  // Another link may have come while the question was open.
  takePendingLink();
}

void WelcomeModel::pasteFromClipboard() {
  if (!container() || busy_ || !texts_) return;
  auto* share = plugins::findPlugin<plugins::Share>(plugins::kShare);
  const auto text = share ? share->clipboardText() : QString();
  if (text.isEmpty()) {
    account::showErrorNotice(*container()->read(account::inAppNotificationControllerProvider),
                             texts_->auth().pasteEmpty().toStdString());
    return;
  }
  importText(text.toStdString());
}

void WelcomeModel::importText(std::string text) {
  // What the import accepts, and what it tells the user, are the add flow's.
  const auto adder = container()->notifier(profiles::addProfileNotifierProvider);
  foundation::runDetached(adder->addProfile(std::move(text)));
}

}  // namespace vesk::ui
