#pragma once

#include <vector>

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

#include "ui/locations/location_rows.h"

namespace vesk::ui {

// The rows of the locations list for the view. A new list with the same outbounds in the same
// order changes only the rows that differ (a latency result, the check mark), so the view keeps
// its delegates and its scroll position; the same outbounds in another order are a layout change
// (a sort), which keeps the delegates too; any other list replaces the rows.
class LocationListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the locations page")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    TagRole = Qt::UserRole + 1,
    TitleRole,
    CountryCodeRole,
    IsGroupRole,
    ModeIconRole,
    DelayClassRole,
    DelayTextRole,
    DelayLabelRole,
    SelectedRole,
  };

  using QAbstractListModel::QAbstractListModel;

  void setRows(std::vector<LocationRowData> rows);
  const std::vector<LocationRowData>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return static_cast<int>(rows_.size()); }

 signals:
  void countChanged();

 private:
  std::vector<LocationRowData> rows_;
};

}  // namespace vesk::ui
