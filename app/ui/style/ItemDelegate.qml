import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

T.ItemDelegate {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(48, implicitContentHeight + topPadding + bottomPadding)
    padding: 12
    leftPadding: 16
    rightPadding: 16
    font: Theme.titleMedium

    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.palette.textPrimary
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        color: control.down || control.hovered || control.highlighted ? Theme.palette.highlight
                                                                         : Theme.clear
    }
}
