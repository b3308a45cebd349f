import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// Text 16/500 in textPrimary, 48 px high.
T.MenuItem {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 48
    padding: 12
    leftPadding: 16
    rightPadding: 16

    contentItem: Text {
        text: control.text
        font: Theme.titleMedium
        color: Theme.palette.textPrimary
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 8
        color: control.down || control.highlighted ? Theme.palette.highlight : Theme.clear
    }
}
