#pragma once

#include <vector>

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QString>

namespace vesk::ui {

// One page on a navigator's stack.
struct PageEntry {
  QString routeName;  // "shell" for the home shell, "" for the empty page
  QString location;
  QString extra;
  int key = 0;  // unique per run, so QML keeps a page's item while it stays on the stack
  bool operator==(const PageEntry&) const = default;
};

// A navigator's stack as a list model: QML shows one delegate per page and keeps those that stay
// when pages are pushed or popped above them.
class PageStackModel : public QAbstractListModel {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { RouteNameRole = Qt::UserRole + 1, LocationRole, ExtraRole, KeyRole, TopRole };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return static_cast<int>(pages_.size()); }
  const std::vector<PageEntry>& pages() const { return pages_; }
  const PageEntry* top() const { return pages_.empty() ? nullptr : &pages_.back(); }

  void push(PageEntry page);
  void pop();
  // Makes the stack `pages`, keeping the longest common bottom part in place.
  void replace(std::vector<PageEntry> pages);

 signals:
  void countChanged();

 private:
  std::vector<PageEntry> pages_;
};

}  // namespace vesk::ui
