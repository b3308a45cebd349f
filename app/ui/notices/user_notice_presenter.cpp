#include "ui/notices/user_notice_presenter.h"

#include "account/notices/in_app_notification_controller.h"
#include "profiles/notices/user_notices.h"

namespace vesk::ui {

UserNoticePresenter::UserNoticePresenter(foundation::ProviderContainer& container) {
  auto toasts = container.read(account::inAppNotificationControllerProvider);
  subscription_ = container.read(profiles::userNoticesProvider)
                      ->notices()
                      .listen([toasts](const profiles::UserNotice& notice) {
                        using Kind = profiles::UserNoticeKind;
                        switch (notice.kind) {
                          case Kind::successToast:
                            account::showSuccessToast(*toasts, notice.text);
                            break;
                          case Kind::errorNotice:
                            account::showErrorNotice(*toasts, notice.text);
                            break;
                          case Kind::failureDialog:
                            account::showErrorNotice(
                                *toasts, notice.text + (notice.body ? "\n" + *notice.body : ""));
                            break;
                        }
                      });
}

}  // namespace vesk::ui
