/*
 * Connects the profile layer's stream of notices to what the user sees. The constructor does all
 * the work: it fetches the toast controller and the dialog host once, then subscribes a listener
 * that picks the display by the kind of notice.
 */
#include "ui/notices/user_notice_presenter.h"

#include "account/notices/in_app_notification_controller.h"
#include "async/unhandled_errors.h"
#include "profiles/notices/user_notices.h"
#include "ui/dialogs/dialog_host.h"

namespace vesk::ui {

UserNoticePresenter::UserNoticePresenter(foundation::ProviderContainer& container) {
  auto toasts = container.read(account::inAppNotificationControllerProvider);
  auto dialogs = container.read(dialogNotifierProvider);
  // The listener holds its own copies of both handles and does not use the presenter itself. The
  // subscription is kept as a member, so it lives as long as the presenter.
  subscription_ = container.read(profiles::userNoticesProvider)
                      ->notices()
                      .listen([toasts, dialogs](const profiles::UserNotice& notice) {
                        using Kind = profiles::UserNoticeKind;
                        switch (notice.kind) {
                          case Kind::successToast:
                            account::showSuccessToast(*toasts, notice.text);
                            break;
                          case Kind::errorNotice:
                            account::showErrorNotice(*toasts, notice.text);
                            break;
                          case Kind::failureDialog:
                            // Showing the dialog is a task, and this plain callback cannot await
                            // it, so it runs detached. A notice without a body gives the dialog an
                            // empty one.
                            foundation::runDetached(showFailureDialog(
                                *dialogs, QString::fromStdString(notice.text),
                                QString::fromStdString(notice.body.value_or(std::string()))));
                            break;
                        }
                      });
}

}  // namespace vesk::ui
