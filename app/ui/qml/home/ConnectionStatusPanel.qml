import QtQuick
import Vesk.Ui

// The connection status and traffic at the foot of the sidebar.
StatusFooterView {
    protectedNow: panelModel.protectedNow
    statusLabel: panelModel.statusLabel
    totalLabel: panelModel.totalLabel
    uploadRate: panelModel.uploadRate
    downloadRate: panelModel.downloadRate
    totalTraffic: panelModel.totalTraffic

    ConnectionStatusPanelModel { id: panelModel }
}
