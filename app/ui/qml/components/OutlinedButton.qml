import QtQuick
import QtQuick.Controls
import Vesk.Ui

// Outlined: text in accentForeground, a 1 px textMuted outline, radius 12.
Button {
    id: control
    flat: true
    leftPadding: 24
    rightPadding: 24
    font: Theme.buttonLabel
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 48
        radius: 12
        color: control.down || control.hovered ? Theme.palette.highlight : Theme.clear
        border.width: 1
        border.color: Theme.palette.textMuted
        opacity: control.enabled ? 1 : 0.4
    }
}
