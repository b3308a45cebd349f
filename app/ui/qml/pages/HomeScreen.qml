import QtQuick
import Vesk.Ui

// The home page: over the world map, the banner slot, the connect orb and the location card;
// the bell in the top bar on a mobile-width window, in the top end corner otherwise.
Rectangle {
    id: home
    property AppRouter router: null
    readonly property bool mobile: router ? router.mobile : UiRules.isMobile(width)
    readonly property bool portrait: width < height
    objectName: "homeScreen"
    color: Theme.palette.background

    Image {
        objectName: "worldMap"
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        horizontalAlignment: Image.AlignHCenter
        verticalAlignment: Image.AlignVCenter
        sourceSize.width: Math.max(width, 1)
        asynchronous: false
        smooth: true
        source: "qrc:/qt/qml/Vesk/Ui/assets/images/worldmap_bg_" + (home.portrait ? "portrait" : "desktop")
                + (Theme.dark ? "_dark" : "_light") + ".svg"
    }
    HomeContentFrame {
        anchors.fill: parent
        mobile: home.mobile
        router: home.router
    }
    MobileTopBar {
        visible: home.mobile
        width: parent.width
        router: home.router
    }
    // Over the content on the wider layouts, in the top right corner (also right to left).
    NotificationBellButton {
        objectName: "desktopBell"
        visible: !home.mobile
        router: home.router
        LayoutMirroring.enabled: false
        x: parent.width - width - 16
        y: 16
    }
}
