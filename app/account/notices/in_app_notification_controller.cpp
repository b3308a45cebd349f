/*
 * Keeps toasts as rows of a list model and moves each from shown to leaving to removed, driven by
 * one timer per toast. showToast first sends the older toasts away, then appends the new row;
 * dismiss, called by the overlay or the auto-close timer, hands a toast to leave, which reuses
 * that timer for the animation and finally calls remove. Timer handlers carry the toast's id and
 * look it up again, so one already gone is ignored. Leaving rows stay in the model but no longer
 * count for message, type, visible and remaining.
 */
#include "account/notices/in_app_notification_controller.h"
#include "providers/providers.h"

#include <algorithm>

namespace vesk::account {

using std::chrono::milliseconds;

InAppNotificationController::InAppNotificationController() = default;

InAppNotificationController::~InAppNotificationController() = default;

void InAppNotificationController::showToast(const std::string& message, milliseconds duration,
                                            NotificationType type) {
  dismissAll();
  auto item = std::make_unique<Item>();
  item->id = ++nextId_;
  item->message = QString::fromStdString(message);
  item->type = type;
  item->remaining = duration;
  item->running.start();
  item->timer = std::make_unique<QTimer>();
  item->timer->setSingleShot(true);
  const int id = item->id;
  QObject::connect(item->timer.get(), &QTimer::timeout, this, [this, id] { dismiss(id); });
  item->timer->start(duration);
  // Leaving toasts still hold their rows at this point, so the new one goes after them. The
  // insertion has to sit between beginInsertRows and endInsertRows for attached views to stay in
  // step.
  const int row = count();
  beginInsertRows({}, row, row);
  items_.push_back(std::move(item));
  endInsertRows();
  emit countChanged();
  emit toastChanged();
}

void InAppNotificationController::dismissAll() {
  // The first toast not yet leaving goes at once; those already leaving are skipped and add
  // nothing to the delay.
  milliseconds delay{0};
  for (auto& item : items_) {
    if (item->leaving) continue;
    leave(*item, delay);
    delay += kLeaveStagger;
  }
}

void InAppNotificationController::dismiss(int id) {
  if (auto* item = find(id); item && !item->leaving) leave(*item, milliseconds(0));
}

void InAppNotificationController::pause(int id) {
  auto* item = find(id);
  if (!item || item->leaving || item->paused) return;
  item->paused = true;
  // A toast of 3000 ms paused after 1200 ms keeps 1800 ms, which resume gives the timer again.
  // Resume also restarts the clock, so the same elapsed time is not taken off twice.
  item->remaining =
      std::max(milliseconds(0), item->remaining - milliseconds(item->running.elapsed()));
  item->timer->stop();
}

void InAppNotificationController::resume(int id) {
  auto* item = find(id);
  if (!item || item->leaving || !item->paused) return;
  item->paused = false;
  item->running.restart();
  item->timer->start(item->remaining);
}

void InAppNotificationController::leave(Item& item, milliseconds delay) {
  const int id = item.id;
  item.timer->stop();
  // Drops the auto-close handler, so from here on the timer drives just the steps below. With no
  // delay its first timeout, after 250 ms, removes the toast; with 150 ms the first timeout starts
  // the animation and the second, at 400 ms, removes it.
  item.timer->disconnect();
  QObject::connect(item.timer.get(), &QTimer::timeout, this, [this, id] {
    auto* leaving = find(id);
    if (!leaving) return;
    if (!leaving->leaving) {
      // The leave animation starts now; the toast goes when it has run.
      leaving->leaving = true;
      changed(*leaving);
      emit toastChanged();
      leaving->timer->start(kAnimation);
    } else {
      remove(id);
    }
  });
  if (delay.count() == 0) {
    item.leaving = true;
    changed(item);
    emit toastChanged();
    item.timer->start(kAnimation);
  } else {
    item.timer->start(delay);
  }
}

void InAppNotificationController::remove(int id) {
  const auto found =
      std::ranges::find_if(items_, [id](const auto& item) { return item->id == id; });
  if (found == items_.end()) return;
  const int row = static_cast<int>(found - items_.begin());
  beginRemoveRows({}, row, row);
  items_.erase(found);
  endRemoveRows();
  // toastChanged is not needed: it went out when the toast began to leave and stopped being the
  // staying one.
  emit countChanged();
}

void InAppNotificationController::changed(const Item& item) {
  // Leaving is the one role whose value changes after insertion, so views need to refresh nothing
  // else.
  for (int row = 0; row < count(); ++row)
    if (items_[static_cast<std::size_t>(row)]->id == item.id)
      emit dataChanged(index(row), index(row), {LeavingRole});
}

// The pointer survives growth of items_, since each toast is allocated on its own; remove ends its
// life.
InAppNotificationController::Item* InAppNotificationController::find(int id) {
  for (auto& item : items_)
    if (item->id == id) return item.get();
  return nullptr;
}

const InAppNotificationController::Item* InAppNotificationController::staying() const {
  for (const auto& item : items_)
    if (!item->leaving) return item.get();
  return nullptr;
}

int InAppNotificationController::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant InAppNotificationController::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const auto& item = *items_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case IdRole:
      return item.id;
    case MessageRole:
      return item.message;
    case TypeRole:
      return QString::fromStdString(foundation::enumName(item.type));
    case LeavingRole:
      return item.leaving;
  }
  return {};
}

QHash<int, QByteArray> InAppNotificationController::roleNames() const {
  return {
      {IdRole, "toastId"}, {MessageRole, "message"}, {TypeRole, "kind"}, {LeavingRole, "leaving"}};
}

QString InAppNotificationController::message() const {
  const auto* item = staying();
  return item ? item->message : QString();
}

QString InAppNotificationController::typeName() const {
  return QString::fromStdString(foundation::enumName(type()));
}

NotificationType InAppNotificationController::type() const {
  const auto* item = staying();
  return item ? item->type : NotificationType::info;
}

bool InAppNotificationController::visible() const { return staying() != nullptr; }

milliseconds InAppNotificationController::remaining() const {
  const auto* item = staying();
  if (!item) return milliseconds(0);
  if (item->paused) return item->remaining;
  // The stored value dates from the last start of the timer, so the time run since is subtracted
  // on reading; a late timer gives 0, not a negative time.
  return std::max(milliseconds(0), item->remaining - milliseconds(item->running.elapsed()));
}

void showToast(InAppNotificationController& controller, const std::string& message,
               milliseconds duration, NotificationType type) {
  controller.showToast(message, duration, type);
}

void showSuccessToast(InAppNotificationController& controller, const std::string& text) {
  controller.showToast(text, std::chrono::seconds(3), NotificationType::success);
}

// Stays two seconds longer than a success toast.
void showErrorNotice(InAppNotificationController& controller, const std::string& text) {
  controller.showToast(text, std::chrono::seconds(5), NotificationType::error);
}

foundation::Provider<std::shared_ptr<InAppNotificationController>>
    inAppNotificationControllerProvider("inAppNotificationControllerProvider",
                                        [](foundation::Ref&) {
                                          return std::make_shared<InAppNotificationController>();
                                        });

}  // namespace vesk::account
