import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

T.ProgressBar {
    id: control

    implicitWidth: 200
    implicitHeight: 4

    background: Rectangle {
        radius: 2
        color: Theme.palette.border
    }
    contentItem: Item {
        Rectangle {
            // Filled from the line's start: the right under right-to-left text.
            x: control.mirrored ? parent.width - width : 0
            width: control.indeterminate ? parent.width / 3 : control.position * parent.width
            height: parent.height
            radius: 2
            color: Theme.palette.accent
        }
    }
}
