import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// An icon button: the glyph in textPrimary (or its own colour), a soft highlight under the pointer.
T.ToolButton {
    id: control

    property string iconName: ""
    property color iconColor: Theme.palette.textPrimary
    property bool iconMirrored: false

    implicitWidth: 40
    implicitHeight: 40
    padding: 8
    icon.width: 22
    icon.height: 22

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            width: control.icon.width
            height: control.icon.height
            name: control.iconName
            color: control.iconColor
            mirrored: control.iconMirrored
            opacity: control.enabled ? 1 : 0.4
        }
    }
    background: Rectangle {
        radius: width / 2
        color: control.down || control.hovered ? Theme.palette.highlight : Theme.clear
    }
}
