import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// Filled button (accent fill, dark text); flat: text button in accentForeground.
T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: flat ? 12 : 24
    rightPadding: flat ? 12 : 24
    topPadding: 0
    bottomPadding: 0
    spacing: 8
    icon.width: 20
    icon.height: 20
    font: flat ? Theme.titleMedium : Theme.buttonLabel

    readonly property color foreground: flat ? Theme.palette.accentForeground : Theme.onAccent
    property string iconName: ""

    // The inherited layout mirroring lays the row out from the right in a right-to-left locale
    // (setting its direction from `mirrored` as well would mirror it back).
    contentItem: Row {
        spacing: control.spacing
        Icon {
            visible: control.iconName !== ""
            width: control.iconName !== "" ? control.icon.width : 0
            height: control.icon.height
            anchors.verticalCenter: parent.verticalCenter
            name: control.iconName
            color: control.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.foreground
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        implicitWidth: control.flat ? 48 : 64
        implicitHeight: 48
        radius: 12
        color: control.flat ? (control.down || control.hovered ? Theme.palette.highlight : Theme.clear)
                            : (control.down ? Qt.darker(Theme.palette.accent, 1.15)
                                            : control.hovered ? Qt.lighter(Theme.palette.accent, 1.08)
                                                              : Theme.palette.accent)
        opacity: control.enabled ? 1 : 0.4
        Behavior on color { ColorAnimation { duration: Theme.reducedMotion ? 0 : 120 } }
    }
}
