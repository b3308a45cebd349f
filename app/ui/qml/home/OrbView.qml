import QtQuick
import Vesk.Ui

// The connect orb: a 148 px circle on orbFace with the tinted logo, the busy ring 7 px outside
// it, and the status line 16 px below. Presses reach `pressed` only while the state is enabled.
Item {
    id: orb
    // The orb's state: tint, label, ring, enabled, dimmed, connected.
    property string tint: "disconnected"
    property string label: ""
    property bool ring: false
    property bool enabled: false
    property bool dimmed: false
    property bool connected: false
    signal pressed()
    readonly property real size: 148
    readonly property color tintColor: tint === "connected" ? Theme.palette.orbConnected
        : tint === "connecting" ? Theme.palette.orbConnecting
        : tint === "error" ? Theme.palette.orbError : Theme.palette.orbDisconnected
    readonly property int motion: Theme.reducedMotion ? 0 : 1
    implicitWidth: Math.max(size + 14, labelText.width)
    implicitHeight: size + 16 + labelText.height

    Item {
        id: button
        objectName: "home_connection_button"
        width: orb.size
        height: orb.size
        anchors.horizontalCenter: parent.horizontalCenter
        activeFocusOnTab: true
        Keys.onSpacePressed: if (orb.enabled) orb.pressed()
        Keys.onReturnPressed: if (orb.enabled) orb.pressed()
        scale: press.pressed && orb.enabled ? 0.97 : 1
        Behavior on scale { NumberAnimation { duration: 120 * orb.motion; easing.type: Easing.OutCubic } }

        Accessible.role: Accessible.Button
        Accessible.name: orb.label
        Accessible.checkable: true
        Accessible.checked: orb.connected
        Accessible.onPressAction: if (orb.enabled) orb.pressed()

        // The shadow: soft layers 8 px down.
        Repeater {
            model: 4
            Rectangle {
                required property int index
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8 - (index + 1) * 3
                width: orb.size + (index + 1) * 6
                height: width
                radius: width / 2
                color: Theme.withAlpha(Theme.palette.shadow, 0.18)
            }
        }
        Rectangle {
            id: face
            objectName: "orbFace"
            anchors.fill: parent
            radius: width / 2
            color: Theme.palette.orbFace
            border.width: Theme.dark ? 0 : 1
            border.color: Theme.palette.border
            antialiasing: true
            Behavior on color { ColorAnimation { duration: 200 } }
            Behavior on border.color { ColorAnimation { duration: 200 } }

            // The pointer's ink, clipped to the circle.
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Theme.palette.highlight
                opacity: press.pressed && orb.enabled ? 0.6 : press.containsMouse && orb.enabled ? 0.3 : 0
                Behavior on opacity { NumberAnimation { duration: 120 * orb.motion } }
            }
            AssetImage {
                objectName: "orbLogo"
                anchors.fill: parent
                anchors.margins: 3
                asset: "assets/images/logo.svg"
                tint: orb.tintColor
                opacity: orb.dimmed ? 0.4 : 1
                Behavior on tint { ColorAnimation { duration: 320 * orb.motion } }
                Behavior on opacity { NumberAnimation { duration: 320 * orb.motion } }
            }
        }
        ArcRing {
            id: ringItem
            objectName: "orbRing"
            anchors.centerIn: parent
            width: orb.size + 14
            height: width
            strokeWidth: 3
            color: Theme.withAlpha(orb.tintColor, 0.6)
            span: 270
            opacity: orb.ring ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 180 * orb.motion } }
            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 1100
                loops: Animation.Infinite
                running: ringItem.visible && !Theme.reducedMotion
            }
        }
        MouseArea {
            id: press
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: orb.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            // Only the circle reacts.
            containmentMask: face
            onClicked: if (orb.enabled) orb.pressed()
        }
    }
    VText {
        id: labelText
        objectName: "orbLabel"
        anchors.horizontalCenter: parent.horizontalCenter
        y: orb.size + 16
        width: Math.min(260, implicitWidth)
        horizontalAlignment: Text.AlignHCenter
        text: orb.label
        font: Theme.headlineSmall
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        Accessible.ignored: true
        Behavior on text {
            SequentialAnimation {
                NumberAnimation { target: labelText; property: "opacity"; to: 0; duration: 90 * orb.motion }
                PropertyAction {}
                NumberAnimation { target: labelText; property: "opacity"; to: 1; duration: 90 * orb.motion }
            }
        }
    }
}
