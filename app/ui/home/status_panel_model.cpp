/*
 * Feeds the sidebar's status panel from three sources: the connection status, the traffic figures
 * and the translations. The status listener decides whether the traffic is followed at all, and
 * each accepted update ends in the one shared change signal, after which the getters format the
 * stored state anew.
 */
#include "ui/home/status_panel_model.h"

#include "ui/home/location_texts.h"

namespace vesk::ui {

// Empty until the first texts arrive.
QString ConnectionStatusPanelModel::statusLabel() const {
  if (!texts_) return {};
  return connected_ ? texts_->connection().kProtected() : texts_->connection().unprotected();
}

QString ConnectionStatusPanelModel::totalLabel() const {
  return texts_ ? texts_->components().stats().trafficTotal() : QString();
}

QString ConnectionStatusPanelModel::uploadRate() const {
  return figures_ ? formatDataRate(figures_->uplink) : QString();
}

QString ConnectionStatusPanelModel::downloadRate() const {
  return figures_ ? formatDataRate(figures_->downlink) : QString();
}

// Counts the downloaded bytes alone; the uploaded ones are not added.
QString ConnectionStatusPanelModel::totalTraffic() const {
  return figures_ ? formatDataAmount(figures_->downlinkTotal) : QString();
}

void ConnectionStatusPanelModel::attached(foundation::ProviderContainer& container) {
  using Status = foundation::AsyncValue<ShellConnectionStatus>;
  keep(container.listen(
      shellConnectionStatusProvider,
      [this](const Status*, const Status& next) {
        // Loading and the transitional states count as not connected.
        const bool connected =
            next.hasValue() && *next.valueOrNone() == ShellConnectionStatus::connected;
        // A step such as disconnected to connecting leaves the flag as it is, so it neither
        // signals nor restarts the traffic subscription.
        if (connected == connected_) return;
        connected_ = connected;
        // Runs before the signal, so that readers woken by it do not see figures of the previous
        // connection.
        followTraffic(connected);
        emit changed();
      },
      true));
  followTexts([this](std::shared_ptr<const i18n::AppTexts> texts) {
    texts_ = std::move(texts);
    emit changed();
  });
}

void ConnectionStatusPanelModel::followTraffic(bool connected) {
  // The statistics are watched only while connected.
  traffic_ = {};
  figures_.reset();
  if (!connected) return;
  using Figures = foundation::AsyncValue<TrafficFigures>;
  traffic_ = container()->listen(
      trafficFiguresProvider,
      [this](const Figures*, const Figures& next) {
        // An error clears the figures even when an older value is still held, so the rates go
        // blank instead of showing stale numbers.
        figures_ = next.hasValue() && !next.hasError() ? next.valueOrNone() : std::nullopt;
        emit changed();
      },
      true);
}

}  // namespace vesk::ui
