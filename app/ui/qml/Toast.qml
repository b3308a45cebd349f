import QtQuick

// One toast at a time: the message of the notification controller, faded and slid in.
Rectangle {
    id: toast
    required property QtObject controller
    property string fontFamily

    objectName: "toast"
    visible: opacity > 0
    opacity: controller.visible ? 1 : 0
    height: label.implicitHeight + 24
    radius: 12
    color: controller.type === "error" ? "#b3261e" : controller.type === "success" ? "#1f7a44" : "#2b2f36"

    Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.Bezier; easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1] } }

    Text {
        id: label
        objectName: "toastMessage"
        anchors.fill: parent
        anchors.margins: 12
        text: toast.controller.message
        wrapMode: Text.Wrap
        color: "white"
        font.family: toast.fontFamily
        font.pixelSize: 14
    }
}
