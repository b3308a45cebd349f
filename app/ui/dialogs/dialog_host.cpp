/*
 * Keeps the open dialogs as a list model and lets coroutines wait for their answers. A call to
 * show appends a row and suspends; close removes the row and emits closed, which wakes the waiting
 * calls, and the one whose id matches returns the result. The host must be marked attached before
 * show will open a dialog.
 */
#include "ui/dialogs/dialog_host.h"

#include <qcoro/qcorosignal.h>
#include <QQmlEngine>

namespace vesk::ui {

// C++ owns the host through a shared_ptr, so the QML engine must not adopt it and collect it as
// garbage.
DialogHost::DialogHost() { QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership); }

DialogHost::~DialogHost() = default;

QCoro::Task<std::optional<QVariant>> DialogHost::show(DialogContent content, bool nonDismissible) {
  if (!attached_) co_return std::nullopt;
  // Dialogs are known by id, not row, because rows shift when a dialog lower in the stack closes.
  const int id = ++nextId_;
  const int row = count();
  beginInsertRows({}, row, row);
  open_.push_back(Open{id, std::move(content), nonDismissible});
  endInsertRows();
  emit countChanged();
  for (;;) {
    const auto [closedId, result] = co_await qCoro(this, &DialogHost::closed);
    // The signal is shared by all dialogs. With 1 and 2 open, closing 2 also wakes the wait for 1,
    // which sees a foreign id and waits again.
    if (closedId != id) continue;
    if (!result.isValid() || result.isNull()) co_return std::nullopt;
    co_return result;
  }
}

// The row is gone before closed is emitted, so code resumed by the signal finds the model up to
// date. An id that is not open, as on a second close, does nothing.
void DialogHost::close(int id, const QVariant& result) {
  for (int row = 0; row < count(); ++row) {
    if (open_[static_cast<std::size_t>(row)].id != id) continue;
    beginRemoveRows({}, row, row);
    open_.erase(open_.begin() + row);
    endRemoveRows();
    emit countChanged();
    emit closed(id, result);
    return;
  }
}

void DialogHost::barrierClicked(int id) {
  // The loop must end with the close, which erases from the vector being iterated.
  for (const auto& dialog : open_)
    if (dialog.id == id && !dialog.nonDismissible) return close(id);
}

void DialogHost::reportAction(int id, const QString& action) {
  for (const auto& dialog : open_) {
    if (dialog.id != id) continue;
    // A copy: the action may close the dialog.
    if (auto onAction = dialog.content.onAction) onAction(action);
    return;
  }
}

std::vector<int> DialogHost::openIds() const {
  std::vector<int> ids;
  ids.reserve(open_.size());
  for (const auto& dialog : open_) ids.push_back(dialog.id);
  return ids;
}

int DialogHost::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant DialogHost::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const auto& dialog = open_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case IdRole:
      return dialog.id;
    case BodyRole:
      return dialog.content.body;
    case PropertiesRole:
      return dialog.content.properties;
    case NonDismissibleRole:
      return dialog.nonDismissible;
  }
  return {};
}

QHash<int, QByteArray> DialogHost::roleNames() const {
  return {{IdRole, "dialogId"},
          {BodyRole, "body"},
          {PropertiesRole, "bodyProperties"},
          {NonDismissibleRole, "nonDismissible"}};
}

foundation::Provider<std::shared_ptr<DialogHost>> dialogNotifierProvider(
    "dialogNotifierProvider", [](foundation::Ref&) { return std::make_shared<DialogHost>(); });

QCoro::Task<std::optional<QVariant>> showAppDialog(DialogHost& host, DialogContent content,
                                                   bool nonDismissible) {
  return host.show(std::move(content), nonDismissible);
}

QCoro::Task<void> showFailureDialog(DialogHost& host, std::optional<QString> title,
                                    QString message) {
  QVariantMap properties{{"detail", message}};
  // The key is left out when there is no title, so the body can tell a missing title from an empty
  // one.
  if (title) properties.insert("title", *title);
  co_await host.show(DialogContent{"FailureDialog", properties});
}

}  // namespace vesk::ui
