import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The notification list: newest first, marked seen when opened; "Clear all" empties it at once.
PageScaffold {
    id: screen
    property AppRouter router: null
    objectName: "notificationsScreen"

    NotificationsScreenModel { id: screenModel }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 24
            y: 24
            width: Math.min(scroller.width - 48, 720)
            spacing: 12
            PageHeader {
                width: column.width
                title: Texts.table.text("notifications.title")
                leading: BackNavButton {
                    router: screen.router
                    fallbackName: "home"
                }
                ToolButton {
                    objectName: "clearAllButton"
                    visible: !screenModel.empty
                    iconName: "clearAll"
                    ToolTip.text: Texts.table.text("notifications.clearAll")
                    ToolTip.visible: hovered
                    Accessible.name: Texts.table.text("notifications.clearAll")
                    onClicked: screenModel.clearAll()
                }
            }
            Repeater {
                model: screenModel.items
                NotificationTile {
                    required property var modelData
                    objectName: "notificationTile"
                    width: column.width
                    entry: modelData
                    onActivated: if (screen.router) screen.router.pushNamed("renew")
                }
            }
        }
        VText {
            objectName: "notificationsEmpty"
            visible: screenModel.empty
            width: column.width
            x: column.x
            y: column.y + 72 + 48
            horizontalAlignment: Text.AlignHCenter
            text: Texts.table.text("notifications.empty")
            font: Theme.titleMedium
            color: Theme.palette.textMuted
        }
    }
}
