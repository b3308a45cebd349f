import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 4
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    padding: 8
    delay: 600

    contentItem: Text {
        text: control.text
        font: Theme.bodySmall
        color: Theme.palette.textPrimary
    }
    background: Rectangle {
        radius: 8
        color: Theme.palette.cardBackground
        border.width: 1
        border.color: Theme.palette.border
    }
}
