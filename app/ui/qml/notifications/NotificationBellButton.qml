import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The bell with the unread badge; it goes to the notification list.
ToolButton {
    id: bell
    property AppRouter router: null
    objectName: "notificationBell"
    iconName: "bell"
    iconColor: Theme.palette.textPrimary
    ToolTip.text: bellModel.tooltip
    ToolTip.visible: hovered
    Accessible.name: bellModel.tooltip
    onClicked: if (router) router.goNamed("notifications")

    NotificationBellModel { id: bellModel }

    Rectangle {
        objectName: "notificationBadge"
        visible: bellModel.badge !== ""
        x: LayoutMirroring.enabled ? 2 : parent.width - width - 2
        y: 2
        height: 16
        width: Math.max(16, badgeText.implicitWidth + 8)
        radius: 8
        color: Theme.palette.danger
        VText {
            id: badgeText
            objectName: "notificationBadgeLabel"
            anchors.centerIn: parent
            text: bellModel.badge
            font: Theme.labelSmall
            color: Theme.onAccent
        }
    }
}
