import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// Filled with the accent when checked, with a dark check mark.
T.CheckBox {
    id: control

    implicitWidth: implicitIndicatorWidth + leftPadding + rightPadding + implicitContentWidth
    implicitHeight: 40
    padding: 8
    spacing: 8

    indicator: Rectangle {
        implicitWidth: 20
        implicitHeight: 20
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: 4
        color: control.checked ? Theme.palette.accent : Theme.clear
        border.width: control.checked ? 0 : 2
        border.color: Theme.palette.textSecondary
        Icon {
            anchors.fill: parent
            anchors.margins: 1
            visible: control.checked
            name: "check"
            color: Theme.onAccent
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: Theme.bodyLarge
        color: Theme.palette.textPrimary
        verticalAlignment: Text.AlignVCenter
    }
}
