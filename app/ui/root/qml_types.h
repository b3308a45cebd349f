#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include "account/notices/in_app_notification_controller.h"

namespace vesk::ui {

// The toast controller lives in the account library; QML knows it by this name.
struct ToastControllerForeign {
  Q_GADGET
  QML_FOREIGN(vesk::account::InAppNotificationController)
  QML_NAMED_ELEMENT(ToastController)
  QML_UNCREATABLE("the app has one toast controller")
};

}  // namespace vesk::ui
