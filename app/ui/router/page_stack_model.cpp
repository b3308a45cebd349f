/*
 * Holds a stack of pages as the rows of a Qt list model, with the bottom page at row 0 and the top
 * page in the last row. Rows are inserted and removed inside the begin and end calls that Qt
 * requires, so a view can keep the delegates of untouched pages. Being the top is worked out from
 * the count and not stored, so each change also has to announce TopRole for the rows that remain.
 */
#include "ui/router/page_stack_model.h"

namespace vesk::ui {

int PageStackModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant PageStackModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const auto& page = pages_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case RouteNameRole:
      return page.routeName;
    case LocationRole:
      return page.location;
    case ExtraRole:
      return page.extra;
    case KeyRole:
      return page.key;
    case TopRole:
      return index.row() == count() - 1;
  }
  return {};
}

QHash<int, QByteArray> PageStackModel::roleNames() const {
  return {{RouteNameRole, "routeName"},
          {LocationRole, "location"},
          {ExtraRole, "extra"},
          {KeyRole, "pageKey"},
          {TopRole, "isTop"}};
}

void PageStackModel::push(PageEntry page) {
  const int row = count();
  beginInsertRows({}, row, row);
  pages_.push_back(std::move(page));
  endInsertRows();
  // The page underneath has just lost its place as top: after a push onto one page, row 0 answers
  // false for isTop.
  if (row > 0) emit dataChanged(index(row - 1), index(row - 1), {TopRole});
  emit countChanged();
}

void PageStackModel::pop() {
  if (pages_.empty()) return;
  const int row = count() - 1;
  beginRemoveRows({}, row, row);
  pages_.pop_back();
  endRemoveRows();
  if (row > 0) emit dataChanged(index(row - 1), index(row - 1), {TopRole});
  emit countChanged();
}

void PageStackModel::replace(std::vector<PageEntry> pages) {
  std::size_t keep = 0;
  // The key is left out of the comparison, so an equal page keeps its old entry and key. Replacing
  // [shell, a] with [shell, b] stops at keep = 1, and only row 1 is removed and inserted.
  while (keep < pages_.size() && keep < pages.size() &&
         pages_[keep].routeName == pages[keep].routeName &&
         pages_[keep].location == pages[keep].location && pages_[keep].extra == pages[keep].extra)
    ++keep;
  if (keep == pages_.size() && keep == pages.size()) return;
  if (keep < pages_.size()) {
    beginRemoveRows({}, static_cast<int>(keep), count() - 1);
    pages_.resize(keep);
    endRemoveRows();
  }
  if (keep < pages.size()) {
    beginInsertRows({}, static_cast<int>(keep), static_cast<int>(pages.size()) - 1);
    for (std::size_t i = keep; i < pages.size(); ++i) pages_.push_back(std::move(pages[i]));
    endInsertRows();
  }
  if (!pages_.empty()) emit dataChanged(index(0), index(count() - 1), {TopRole});
  emit countChanged();
}

}  // namespace vesk::ui
