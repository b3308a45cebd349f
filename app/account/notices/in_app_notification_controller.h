#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <QObject>
#include <QString>

#include "providers/providers.h"
#include "records/enum_names.h"

namespace vesk::account {

VESK_ENUM(NotificationType, info, success, error)

// Shows toasts and notices over the root view. One toast at a time: a new one replaces it.
class InAppNotificationController : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString message READ message NOTIFY toastChanged)
  Q_PROPERTY(QString type READ typeName NOTIFY toastChanged)
  Q_PROPERTY(bool visible READ visible NOTIFY toastChanged)
 public:
  void showToast(const std::string& message,
                 std::chrono::milliseconds duration = std::chrono::seconds(3),
                 NotificationType type = NotificationType::info);
  void dismissAll();

  QString message() const { return message_; }
  QString typeName() const { return QString::fromStdString(foundation::enumName(type_)); }
  NotificationType type() const { return type_; }
  bool visible() const { return visible_; }

 signals:
  void toastChanged();

 private:
  QString message_;
  NotificationType type_ = NotificationType::info;
  bool visible_ = false;
  int generation_ = 0;
};

void showSuccessToast(InAppNotificationController& controller, const std::string& text);
void showErrorNotice(InAppNotificationController& controller, const std::string& text);

extern foundation::Provider<std::shared_ptr<InAppNotificationController>>
    inAppNotificationControllerProvider;

}  // namespace vesk::account
