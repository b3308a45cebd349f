import QtQuick
import QtQuick.Layouts
import Vesk.Ui

// One notification in the list: icon in its severity's colour, title, body and date; the two
// kinds that lead to renewal carry a chevron and open the renewal screen when tapped.
CardSurface {
    id: tile
    required property var entry
    signal activated()
    radius: 16
    insets: 16
    implicitHeight: row.implicitHeight + 32

    RowLayout {
        id: row
        width: tile.width - 32
        spacing: 12
        Icon {
            objectName: "notificationIcon"
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            name: tile.entry.icon
            color: Theme.palette[tile.entry.colorRole]
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            VText {
                objectName: "notificationTitle"
                Layout.fillWidth: true
                text: tile.entry.title
                font: Theme.sized(16, 600)
                wrapMode: Text.Wrap
            }
            Item { Layout.preferredHeight: 2 }
            VText {
                objectName: "notificationBody"
                Layout.fillWidth: true
                text: tile.entry.body
                font: Theme.bodySmall
                color: Theme.palette.textSecondary
                wrapMode: Text.Wrap
            }
            Item { Layout.preferredHeight: 4 }
            VText {
                objectName: "notificationDate"
                text: tile.entry.date
                font: Theme.bodySmall
                color: Theme.palette.textMuted
            }
        }
        Icon {
            objectName: "notificationChevron"
            visible: tile.entry.actionable
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            name: "chevronEnd"
            mirrored: LayoutMirroring.enabled
            color: Theme.palette.textSecondary
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: tile.entry.actionable
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: tile.activated()
    }
}
