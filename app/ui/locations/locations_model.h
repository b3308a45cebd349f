#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QStringList>

#include "ncore.pb.h"
#include "ui/locations/location_list_model.h"
#include "ui/viewmodels/view_model.h"

namespace vesk::ui {

// The locations page: the state of the location overview (loading, failed with its message, or
// the rows), whether the test-latency action is open (connected), the sort mode, and the page's
// actions.
class LocationsModel : public ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString state READ state NOTIFY changed)
  Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY changed)
  Q_PROPERTY(bool connected READ connected NOTIFY changed)
  Q_PROPERTY(int sortIndex READ sortIndex NOTIFY changed)
  Q_PROPERTY(vesk::ui::LocationListModel* rows READ rows CONSTANT)

 public:
  using ViewModel::ViewModel;
  ~LocationsModel() override;

  // "loading", "failure" or "loaded".
  QString state() const { return state_; }
  QString failureMessage() const { return failureMessage_; }
  bool connected() const { return connected_; }
  // The sort mode's position among unsorted, name, delay, usage.
  int sortIndex() const { return sortIndex_; }
  LocationListModel* rows() { return &rows_; }

  // Tests the latency of the active location (only while connected).
  Q_INVOKABLE void testLatency();
  // Sorts by the mode at `index` (unsorted, name, delay, usage).
  Q_INVOKABLE void setSort(int index);
  // A tap on row `row`: selects that outbound (at once while connected, at the next connect
  // otherwise, which then leaves the page).
  Q_INVOKABLE void choose(int row);

 signals:
  void changed();
  // A choice made while disconnected: the page goes back home.
  void leave();

 protected:
  void attached(foundation::ProviderContainer& container) override;

 private:
  // The whole page: the overview's state and rows, and the header.
  void refresh();
  // The header only: the connection and the sort mode.
  void refreshHeader();

  QString state_ = QStringLiteral("loading");
  QString failureMessage_;
  bool connected_ = false;
  int sortIndex_ = 1;
  std::optional<ncore::OutboundGroup> group_;
  LocationListModel rows_;
};

}  // namespace vesk::ui
