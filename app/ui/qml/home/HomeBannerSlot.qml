import QtQuick
import Vesk.Ui

// The banner slot: the local routing warning while one is up and not dismissed, else the newest
// active notification (which takes no space when there is none).
Item {
    id: slot
    property AppRouter router: null
    implicitHeight: routing.shown ? banner.implicitHeight : card.implicitHeight
    height: implicitHeight

    LocalRoutingBannerModel { id: routing }

    LocalRoutingBanner {
        id: banner
        visible: routing.shown
        anchors.horizontalCenter: parent.horizontalCenter
        title: routing.title
        body: routing.body
        howToFixLabel: routing.howToFixLabel
        dismissLabel: routing.dismissLabel
        onHowToFix: routing.howToFix()
        onDismiss: routing.dismiss()
    }

    // Hidden, not unloaded, while the warning shows: the card keeps its own state.
    Item {
        visible: !routing.shown
        width: parent.width
        height: card.height
        HomeNotificationCard {
            id: card
            router: slot.router
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }
}
