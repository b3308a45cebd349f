import QtQuick
import Vesk.Ui

// The about screen's update row: check for updates (connected), get the latest version from the
// account page (not connected), or the update on offer.
ListRow {
    id: tile
    objectName: "appUpdateTile"
    iconName: "update"
    title: model.title
    subtitle: model.subtitle
    tappable: true
    enabled: model.enabled
    // The external-link mark of the about screen's other link rows, for the account page.
    trailing: Icon {
        objectName: "updateTileLinkIcon"
        visible: model.kind === "website"
        implicitWidth: visible ? 22 : 0
        implicitHeight: 22
        name: "openInBrowser"
        color: Theme.palette.textSecondary
    }
    onTapped: model.tap()

    AppUpdateTileModel { id: model }
}
