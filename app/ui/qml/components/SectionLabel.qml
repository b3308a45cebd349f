import QtQuick
import Vesk.Ui

// A small label above a group: 24 px above it, 8 px below.
Item {
    id: label
    property alias text: caption.text
    implicitWidth: caption.implicitWidth
    implicitHeight: caption.implicitHeight + 32

    VText {
        id: caption
        y: 24
        width: parent.width
        font: Theme.labelMedium
        color: Theme.palette.textSecondary
    }
}
