/*
 * Backs the bell, the notification list and the home card with data from the account providers.
 * Each model follows one notification provider and the texts, which may arrive in either order,
 * and recomputes what it shows on each arrival. User actions go the other way: changeRows() runs
 * them on the data source as detached tasks. The models do not edit their own state in those
 * actions; the new state reaches them through the providers they follow.
 */
#include "ui/notifications/notification_models.h"

#include <QTimer>
#include <QVariantMap>

#include "account/notifications/notification_data_source.h"
#include "account/plan/plan_texts.h"
#include "async/unhandled_errors.h"

namespace vesk::ui {
namespace {

using account::AppNotification;
using account::NotificationKind;

// Decides whether a list entry is marked actionable; these are the kinds for which
// subscriptionNoticeContent() sets an action label.
bool leadsToRenewal(NotificationKind kind) {
  return kind == NotificationKind::subscriptionExpired ||
         kind == NotificationKind::accountUnavailable;
}

// Runs a change of the notification rows; its failure reaches the app's error hook.
template <class Fn>
void changeRows(foundation::ProviderContainer* container, Fn change) {
  if (!container) return;
  auto rows = container->read(account::notificationDataSourceProvider);
  // The data source and the change are passed as parameters, not captured: a coroutine keeps its
  // parameters in its own frame, while the captures would be gone with this temporary lambda at
  // the first wait. The shared pointer also keeps the data source alive until the change is done.
  foundation::runDetached(
      [](std::shared_ptr<account::NotificationDataSource> rows, Fn change) -> QCoro::Task<void> {
        co_await change(*rows);
      }(std::move(rows), std::move(change)));
}

}  // namespace

// ---- the bell ---------------------------------------------------------------------------------

QString NotificationBellModel::badge() const { return badgeLabel(count_); }

void NotificationBellModel::attached(foundation::ProviderContainer&) {
  followValue(account::unreadNotificationsCountProvider, std::int64_t{0},
              [this](std::int64_t count) {
                // An unchanged count sends no signal, which spares the view a needless update.
                if (count == count_) return;
                count_ = count;
                emit changed();
              });
  followTexts([this](std::shared_ptr<const i18n::AppTexts> texts) {
    tooltip_ = texts->notifications().title();
    emit changed();
  });
}

// ---- the list screen --------------------------------------------------------------------------

void NotificationsScreenModel::attached(foundation::ProviderContainer& container) {
  followValue(account::notificationsListProvider, std::vector<AppNotification>{},
              [this](std::vector<AppNotification> notifications) {
                notifications_ = std::move(notifications);
                rebuild();
              });
  followTexts([this](std::shared_ptr<const i18n::AppTexts> texts) {
    texts_ = std::move(texts);
    rebuild();
  });
  // Once per opening, right after the screen is first built: the badge falls to 0.
  QTimer::singleShot(0, this, [this, &container] {
    changeRows(&container, [](account::NotificationDataSource& rows) {
      return rows.markAllNotificationsSeen();
    });
  });
}

void NotificationsScreenModel::rebuild() {
  QVariantList items;
  // Until the texts are there the list is empty, even if notifications have arrived; the arrival
  // of the texts builds it again.
  if (texts_) {
    for (const auto& notification : notifications_) {
      const auto content = subscriptionNoticeContent(notification, *texts_);
      items.push_back(QVariantMap{
          {"notificationId", QString::fromStdString(notification.id)},
          {"title", content.title},
          {"body", content.body},
          {"icon", content.icon},
          {"colorRole", severityColorRole(content.severity)},
          {"date", account::formatPlanDate(notification.createdAt, texts_->locale())},
          {"actionable", leadsToRenewal(notification.kind)},
      });
    }
  }
  items_ = std::move(items);
  emit changed();
}

void NotificationsScreenModel::clearAll() {
  // The entries on screen are not touched here: they go when the provider reports the emptied
  // list.
  changeRows(container(),
             [](account::NotificationDataSource& rows) { return rows.deleteAllNotifications(); });
}

// ---- the home card ----------------------------------------------------------------------------

QString HomeNotificationCardModel::notificationId() const {
  return notification_ ? QString::fromStdString(notification_->id) : QString();
}

QString HomeNotificationCardModel::colorRole() const {
  return severityColorRole(content_.severity);
}

QString HomeNotificationCardModel::dismissLabel() const {
  return texts_ ? texts_->notifications().dismiss() : QString();
}

void HomeNotificationCardModel::attached(foundation::ProviderContainer&) {
  followValue(account::activeNotificationsProvider, std::vector<AppNotification>{},
              [this](const std::vector<AppNotification>& active) {
                // The card shows one notification, the first of the active ones; an empty list
                // clears it.
                notification_ = active.empty() ? std::nullopt : std::optional(active.front());
                rebuild();
              });
  followTexts([this](std::shared_ptr<const i18n::AppTexts> texts) {
    texts_ = std::move(texts);
    rebuild();
  });
}

void HomeNotificationCardModel::rebuild() {
  // Both parts are needed, the same condition as in shown(). If either is missing, the content
  // goes back to blank, so no text of an earlier notification is left behind.
  content_ = notification_ && texts_ ? subscriptionNoticeContent(*notification_, *texts_)
                                     : NoticeContent{};
  emit changed();
}

void HomeNotificationCardModel::dismiss() {
  if (!notification_) return;
  // The id is copied into the change, because notification_ may be replaced while the task is
  // still running. The card itself stays until the provider reports a new active list.
  changeRows(container(), [id = notification_->id](account::NotificationDataSource& rows) {
    return rows.markNotification(id);
  });
}

}  // namespace vesk::ui
