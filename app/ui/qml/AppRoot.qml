import QtQuick
import QtQuick.Controls

// The whole interface: pages by route, with the toast overlay above them.
Item {
    id: appRoot
    anchors.fill: parent
    required property QtObject root

    LayoutMirroring.enabled: root.rightToLeft
    LayoutMirroring.childrenInherit: true

    readonly property bool dark: root.themeMode === "dark"
        || (root.themeMode === "system" && Qt.styleHints.colorScheme === Qt.Dark)

    Rectangle {
        anchors.fill: parent
        color: appRoot.dark ? "#0f1115" : "#f6f7f9"
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    Text {
        objectName: "appTitle"
        anchors.centerIn: parent
        text: root.title
        font.family: root.fontFamily
        font.pixelSize: 28
        color: appRoot.dark ? "#f2f3f5" : "#15171c"
    }

    Toast {
        controller: root.toasts
        width: root.toastWidth
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.toastBottomMargin
        fontFamily: root.fontFamily
    }
}
