import QtQuick
import QtQuick.Controls
import Vesk.Ui

// A filled (or outlined) button that shows a small busy ring in place of its label while busy and
// cannot be pressed then.
Button {
    id: control
    property bool busy: false
    property bool outlined: false
    // A colour of its own for the label and the outline (the danger colour of a destructive one).
    property color tint: Theme.clear
    readonly property color labelColor: tint.a > 0 ? tint
        : outlined ? Theme.palette.accentForeground : Theme.onAccent
    enabled: !busy
    flat: outlined
    font: Theme.buttonLabel

    contentItem: Item {
        implicitWidth: control.busy ? 20 : labelRow.implicitWidth
        implicitHeight: 24
        Row {
            id: labelRow
            visible: !control.busy
            anchors.centerIn: parent
            spacing: control.spacing
            Icon {
                visible: control.iconName !== ""
                width: control.iconName !== "" ? 20 : 0
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                name: control.iconName
                color: control.labelColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: control.labelColor
                elide: Text.ElideRight
            }
        }
        BusyIndicator {
            objectName: "buttonBusy"
            visible: control.busy
            running: control.busy
            anchors.centerIn: parent
            width: 20
            height: 20
        }
    }
    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 48
        radius: 12
        color: control.outlined
               ? (control.down || control.hovered ? Theme.palette.highlight : Theme.clear)
               : (control.down ? Qt.darker(Theme.palette.accent, 1.15)
                               : control.hovered ? Qt.lighter(Theme.palette.accent, 1.08)
                                                 : Theme.palette.accent)
        border.width: control.outlined ? 1 : 0
        border.color: control.tint.a > 0 ? control.tint : Theme.palette.textMuted
        opacity: control.enabled || control.busy ? 1 : 0.4
    }
}
