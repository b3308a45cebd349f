import QtQuick
import Vesk.Ui

// The mobile layout's top bar: transparent, the wordmark 16 px in, the bell 8 px from the end.
Item {
    id: bar
    property AppRouter router: null
    objectName: "mobileTopBar"
    height: 56

    // The wordmark turns its own mirroring off (its words keep their order), so the side is the
    // bar's.
    Wordmark {
        objectName: "mobileWordmark"
        anchors.verticalCenter: parent.verticalCenter
        x: bar.LayoutMirroring.enabled ? parent.width - width - 16 : 16
        logoSize: 28
        firstWordSize: 20
        secondWordSize: 12
        gap: 6
    }
    NotificationBellButton {
        objectName: "mobileBell"
        router: bar.router
        anchors.verticalCenter: parent.verticalCenter
        x: bar.LayoutMirroring.enabled ? 8 : parent.width - width - 8
    }
}
