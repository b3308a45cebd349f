#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QAbstractListModel>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "providers/providers.h"

namespace vesk::ui {

// What a dialog shows: one of the dialog bodies of the interface by name ("FailureDialog",
// "MessageDialog", "OptionSheet", "PreferenceValueDialog") and the values it is given, and what
// runs when the body reports an action that does not close it (the value dialog's "reset").
struct DialogContent {
  QString body;
  QVariantMap properties;
  std::function<void(const QString& action)> onAction;
};

// The dialogs open on the root navigator, as a model the root view draws (several may stack).
// Code without a view shows a dialog here and waits for what it closes with.
class DialogHost : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the app has one dialog host")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { IdRole = Qt::UserRole + 1, BodyRole, PropertiesRole, NonDismissibleRole };

  DialogHost();
  ~DialogHost() override;

  // Whether the root navigator exists (the root view is attached).
  void setAttached(bool attached) { attached_ = attached; }
  bool attached() const { return attached_; }

  // Shows `content` in the dialog frame; resolves with the value it closes with, nothing when it
  // closes without one, and nothing at once (showing nothing) without a navigator.
  QCoro::Task<std::optional<QVariant>> show(DialogContent content, bool nonDismissible = false);

  // Called by the dialog frame: closes dialog `id` with `result` (undefined for none).
  Q_INVOKABLE void close(int id, const QVariant& result = {});
  // A click outside dialog `id`: closes it unless it is non-dismissible.
  Q_INVOKABLE void barrierClicked(int id);
  // Called by the dialog frame: the body of dialog `id` reported `action`.
  Q_INVOKABLE void reportAction(int id, const QString& action);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return static_cast<int>(open_.size()); }
  // The ids of the open dialogs, bottom first.
  std::vector<int> openIds() const;

 signals:
  void countChanged();
  void closed(int id, QVariant result);

 private:
  struct Open {
    int id;
    DialogContent content;
    bool nonDismissible;
  };
  std::vector<Open> open_;
  int nextId_ = 0;
  bool attached_ = false;
};

extern foundation::Provider<std::shared_ptr<DialogHost>> dialogNotifierProvider;

// Shows `content` through the app's dialog host (see DialogHost::show).
QCoro::Task<std::optional<QVariant>> showAppDialog(DialogHost& host, DialogContent content,
                                                   bool nonDismissible = false);
// The failure dialog: the title when there is one, the scrolling detail text and "OK".
QCoro::Task<void> showFailureDialog(DialogHost& host, std::optional<QString> title,
                                    QString message);

}  // namespace vesk::ui
