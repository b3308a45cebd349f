/*
 * Holds the location rows and tells the view about a new list with the smallest change that fits.
 * setRows() compares the tags of the old and new rows by position, and placesIn() then tells a
 * mere reordering from a different list. The outcome is row updates, a layout change or a full
 * reset. The view reads the rows back through data(), by the role names given in roleNames().
 */
#include "ui/locations/location_list_model.h"

#include <optional>
#include <string_view>
#include <unordered_map>

namespace vesk::ui {

namespace {

// Where each row of `from` stands in `to`, when `to` holds the same tags (each once) in another
// order; none otherwise.
std::optional<std::vector<int>> placesIn(const std::vector<LocationRowData>& from,
                                         const std::vector<LocationRowData>& to) {
  if (from.size() != to.size()) return std::nullopt;
  std::unordered_map<std::string_view, int> placeOf;
  placeOf.reserve(to.size());
  // The keys are views into the strings of `to`, which must stay unchanged while the map is in
  // use. A tag that appears twice in `to` has no single place, so the search gives up and
  // setRows() falls back to a reset.
  for (std::size_t i = 0; i < to.size(); ++i)
    if (!placeOf.emplace(to[i].tag, static_cast<int>(i)).second) return std::nullopt;
  std::vector<int> places;
  places.reserve(from.size());
  for (const auto& row : from) {
    const auto found = placeOf.find(row.tag);
    if (found == placeOf.end()) return std::nullopt;
    places.push_back(found->second);
  }
  return places;
}

}  // namespace

void LocationListModel::setRows(std::vector<LocationRowData> rows) {
  const bool sameOrder =
      rows.size() == rows_.size() &&
      std::equal(rows.begin(), rows.end(), rows_.begin(),
                 [](const LocationRowData& a, const LocationRowData& b) { return a.tag == b.tag; });
  if (!sameOrder) {
    // The same outbounds in a new order (another sort): a layout change keeps the view's
    // delegates, which take the rows now at their places; a reset would make them all again.
    if (auto places = placesIn(rows_, rows)) {
      emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
      // Persistent indexes have to be moved between the two layout signals, or the view would go
      // on pointing at the old places. For a, b, c becoming c, a, b the places are 1, 2, 0: an
      // index on a moves from row 0 to row 1. The old rows are still in place here, but both lists
      // have the same length, so each new place is a valid row.
      const auto held = persistentIndexList();
      for (const auto& index : held)
        changePersistentIndex(index,
                              this->index(places->at(static_cast<std::size_t>(index.row()))));
      rows_ = std::move(rows);
      emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
      return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit countChanged();
    return;
  }
  // Same tags at the same places: rows are compared in full, and a signal goes out just for those
  // that differ. It names no roles, which Qt takes as all of them.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == rows_[i]) continue;
    rows_[i] = std::move(rows[i]);
    const auto at = index(static_cast<int>(i));
    emit dataChanged(at, at);
  }
}

int LocationListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: Qt asks for the children of a row as well, and rows have none.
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

// The view's delegates bind to these names, so renaming one here breaks them; a new role also
// needs its case in data().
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
