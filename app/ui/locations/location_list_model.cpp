#include "ui/locations/location_list_model.h"

namespace vesk::ui {

void LocationListModel::setRows(std::vector<LocationRowData> rows) {
  const bool sameOrder =
      rows.size() == rows_.size() &&
      std::equal(rows.begin(), rows.end(), rows_.begin(),
                 [](const LocationRowData& a, const LocationRowData& b) { return a.tag == b.tag; });
  if (!sameOrder) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit countChanged();
    return;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == rows_[i]) continue;
    rows_[i] = std::move(rows[i]);
    const auto at = index(static_cast<int>(i));
    emit dataChanged(at, at);
  }
}

int LocationListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant LocationListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const auto& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case TagRole:
      return QString::fromStdString(row.tag);
    case TitleRole:
      return row.title;
    case CountryCodeRole:
      return row.countryCode;
    case IsGroupRole:
      return row.isGroup;
    case ModeIconRole:
      return row.modeIcon;
    case DelayClassRole:
      return row.delayClass;
    case DelayTextRole:
      return row.delayText;
    case DelayLabelRole:
      return row.delayLabel;
    case SelectedRole:
      return row.selected;
  }
  return {};
}

QHash<int, QByteArray> LocationListModel::roleNames() const {
  return {{TagRole, "tag"},
          {TitleRole, "title"},
          {CountryCodeRole, "countryCode"},
          {IsGroupRole, "isGroup"},
          {ModeIconRole, "modeIcon"},
          {DelayClassRole, "delayClass"},
          {DelayTextRole, "delayText"},
          {DelayLabelRole, "delayLabel"},
          {SelectedRole, "selected"}};
}

}  // namespace vesk::ui
