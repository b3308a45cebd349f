import QtQuick
import Vesk.Ui

// The home content: at most 600 px wide and centred (no limit on mobile), 64 px kept free at
// the top on the wider layouts for the bell; a scrolling panel that keeps the orb centred while
// the banner and the card grow.
Item {
    id: frame
    property bool mobile: false
    property AppRouter router: null
    readonly property real topInset: mobile ? 0 : 64
    readonly property real sidePadding: 16

    Flickable {
        id: panel
        objectName: "homeConnectPanel"
        width: frame.mobile ? frame.width : Math.min(frame.width, 600)
        height: frame.height
        anchors.horizontalCenter: parent.horizontalCenter
        contentWidth: width
        contentHeight: Math.max(height, slots.contentHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        HomeSlotLayout {
            id: slots
            objectName: "homeSlots"
            x: frame.sidePadding
            width: panel.width - 2 * frame.sidePadding
            height: panel.contentHeight
            topInset: frame.topInset + (frame.mobile ? 56 : 0)
            orbSize: 148
            fallbackHeight: 340
            banner: bannerSlot
            orb: orbSlot
            card: cardSlot

            // The banner's height changes animate from the top centre.
            Item {
                id: bannerSlot
                objectName: "homeBannerSlot"
                width: Math.min(480, slots.width)
                height: banner.height
                clip: height < banner.height
                Behavior on height {
                    NumberAnimation {
                        duration: Theme.reducedMotion ? 0 : 250
                        easing.type: Easing.Bezier
                        easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1.0, 1.0]
                    }
                }
                HomeBannerSlot {
                    id: banner
                    width: parent.width
                    router: frame.router
                }
            }
            ConnectOrb {
                id: orbSlot
                width: implicitWidth
                height: implicitHeight
            }
            LocationCard {
                id: cardSlot
                router: frame.router
                height: implicitHeight
            }
        }
    }
}
