import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// Selected: a white thumb on the accent track without an outline; otherwise muted.
T.Switch {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth, implicitIndicatorWidth + leftPadding + rightPadding)
    implicitHeight: 32
    padding: 0

    indicator: Rectangle {
        implicitWidth: 52
        implicitHeight: 32
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: 16
        color: control.checked ? Theme.palette.accent : Theme.palette.cardBackground
        border.width: control.checked ? 0 : 2
        border.color: Theme.palette.textMuted
        opacity: control.enabled ? 1 : 0.4

        Rectangle {
            width: control.checked ? 24 : 16
            height: width
            radius: width / 2
            anchors.verticalCenter: parent.verticalCenter
            x: control.checked ? parent.width - width - 4 : 8
            color: control.checked ? Theme.palette.orbFace : Theme.palette.textMuted
            Behavior on x { NumberAnimation { duration: Theme.reducedMotion ? 0 : 120 } }
        }
    }
}
