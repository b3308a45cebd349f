#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include "providers/providers_fwd.h"
#include "records/enum_names.h"

namespace vesk::account {

VESK_ENUM(NotificationType, info, error, success)

// Shows toasts over the root view, and is the toast overlay's model: the toasts on screen, each
// with its own auto-close timer that a pointer resting on the toast pauses. A new toast sends
// every shown one away (150 ms apart, each with its leave animation), so at most one stays.
class InAppNotificationController : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  // The toast that stays (not leaving); its text and kind, empty and "info" when none.
  Q_PROPERTY(QString message READ message NOTIFY toastChanged)
  Q_PROPERTY(QString type READ typeName NOTIFY toastChanged)
  Q_PROPERTY(bool visible READ visible NOTIFY toastChanged)

 public:
  enum Role { IdRole = Qt::UserRole + 1, MessageRole, TypeRole, LeavingRole };
  // The overlay's enter and leave animation, and the gap between two leaving toasts.
  static constexpr std::chrono::milliseconds kAnimation{250};
  static constexpr std::chrono::milliseconds kLeaveStagger{150};

  InAppNotificationController();
  ~InAppNotificationController() override;

  void showToast(const std::string& message,
                 std::chrono::milliseconds duration = std::chrono::seconds(3),
                 NotificationType type = NotificationType::info);
  // Sends every shown toast away with its leave animation.
  void dismissAll();

  // The overlay's operations on one toast; a toast no longer held is left alone.
  Q_INVOKABLE void dismiss(int id);
  Q_INVOKABLE void pause(int id);
  Q_INVOKABLE void resume(int id);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return static_cast<int>(items_.size()); }
  QString message() const;
  QString typeName() const;
  NotificationType type() const;
  bool visible() const;
  // The time the staying toast has left before it closes (paused time does not count).
  std::chrono::milliseconds remaining() const;

 signals:
  void countChanged();
  void toastChanged();

 private:
  struct Item {
    int id = 0;
    QString message;
    NotificationType type = NotificationType::info;
    bool leaving = false;
    bool paused = false;
    std::chrono::milliseconds remaining{0};
    QElapsedTimer running;
    std::unique_ptr<QTimer> timer;
  };

  Item* find(int id);
  const Item* staying() const;
  void leave(Item& item, std::chrono::milliseconds delay);
  void remove(int id);
  void changed(const Item& item);

  std::vector<std::unique_ptr<Item>> items_;
  int nextId_ = 0;
};

void showToast(InAppNotificationController& controller, const std::string& message,
               std::chrono::milliseconds duration = std::chrono::seconds(3),
               NotificationType type = NotificationType::info);
void showSuccessToast(InAppNotificationController& controller, const std::string& text);
void showErrorNotice(InAppNotificationController& controller, const std::string& text);

extern foundation::Provider<std::shared_ptr<InAppNotificationController>>
    inAppNotificationControllerProvider;

}  // namespace vesk::account
