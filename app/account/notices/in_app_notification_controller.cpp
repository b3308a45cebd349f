#include "account/notices/in_app_notification_controller.h"

#include <QTimer>

namespace vesk::account {

void InAppNotificationController::showToast(const std::string& message,
                                            std::chrono::milliseconds duration,
                                            NotificationType type) {
  dismissAll();
  message_ = QString::fromStdString(message);
  type_ = type;
  visible_ = true;
  const int generation = ++generation_;
  QTimer::singleShot(duration, this, [this, generation] {
    if (generation == generation_) dismissAll();
  });
  emit toastChanged();
}

void InAppNotificationController::dismissAll() {
  if (!visible_) return;
  visible_ = false;
  emit toastChanged();
}

void showSuccessToast(InAppNotificationController& controller, const std::string& text) {
  controller.showToast(text, std::chrono::seconds(3), NotificationType::success);
}

void showErrorNotice(InAppNotificationController& controller, const std::string& text) {
  controller.showToast(text, std::chrono::seconds(5), NotificationType::error);
}

foundation::Provider<std::shared_ptr<InAppNotificationController>>
    inAppNotificationControllerProvider("inAppNotificationControllerProvider",
                                        [](foundation::Ref&) {
                                          return std::make_shared<InAppNotificationController>();
                                        });

}  // namespace vesk::account
