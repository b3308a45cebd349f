#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QVariantList>

#include "account/notifications/app_notification.h"
#include "i18n/app_texts.h"
#include "ui/notifications/notice_content.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// The bell of the home screen: the unread count (0 while it loads or has failed) and its badge.
class NotificationBellModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(QString badge READ badge NOTIFY changed)
  Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)

 public:
  using ViewModel::ViewModel;
  int count() const { return static_cast<int>(count_); }
  QString badge() const;
  QString tooltip() const { return tooltip_; }

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  std::int64_t count_ = 0;
  QString tooltip_;
};

// The notification list screen: one entry per notification, newest first (an empty list while
// it loads or has failed). Opening it marks every notification seen, once per opening.
class NotificationsScreenModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // Each entry: notificationId, title, body, icon, colorRole, date, actionable.
  Q_PROPERTY(QVariantList items READ items NOTIFY changed)
  Q_PROPERTY(bool empty READ empty NOTIFY changed)

 public:
  using ViewModel::ViewModel;
  QVariantList items() const { return items_; }
  bool empty() const { return items_.isEmpty(); }

  // Deletes every notification at once, without asking.
  Q_INVOKABLE void clearAll();

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  void rebuild();

  std::vector<account::AppNotification> notifications_;
  std::shared_ptr<const i18n::AppTexts> texts_;
  QVariantList items_;
};

// The home screen's card: the newest notification not dismissed, or nothing.
class HomeNotificationCardModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(QString notificationId READ notificationId NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString body READ body NOTIFY changed)
  Q_PROPERTY(QString icon READ icon NOTIFY changed)
  Q_PROPERTY(QString colorRole READ colorRole NOTIFY changed)
  // Empty for kinds without an action.
  Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
  Q_PROPERTY(QString dismissLabel READ dismissLabel NOTIFY changed)

 public:
  using ViewModel::ViewModel;
  bool shown() const { return notification_.has_value() && texts_ != nullptr; }
  QString notificationId() const;
  QString title() const { return content_.title; }
  QString body() const { return content_.body; }
  QString icon() const { return content_.icon; }
  QString colorRole() const;
  QString actionLabel() const { return content_.actionLabel.value_or(QString()); }
  QString dismissLabel() const;

  // Dismisses the shown notification from the home screen (the list keeps it).
  Q_INVOKABLE void dismiss();

 signals:
  void changed();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  void rebuild();

  std::optional<account::AppNotification> notification_;
  std::shared_ptr<const i18n::AppTexts> texts_;
  NoticeContent content_;
};

}  // namespace vesk::ui
