import QtQuick
import Vesk.Ui

// The banner slot: the local routing warning while one is up and not dismissed, else the newest
// active notification (which takes no space when there is none).
Item {
    id: slot
    property AppRouter router: null
    implicitHeight: card.height
    height: implicitHeight

    HomeNotificationCard {
        id: card
        router: slot.router
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
