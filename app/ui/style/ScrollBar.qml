import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

T.ScrollBar {
    id: control

    implicitWidth: 8
    implicitHeight: 8
    padding: 2
    visible: control.policy !== T.ScrollBar.AlwaysOff && control.size < 1

    contentItem: Rectangle {
        implicitWidth: 4
        implicitHeight: 4
        radius: 2
        color: Theme.palette.textMuted
        opacity: control.active ? 1 : 0.4
    }
}
