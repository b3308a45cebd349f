import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk.Ui

// The newest notification not dismissed, on an elevated card at most 480 px wide; no space at
// all without one. The close button, or a swipe sideways, dismisses it from the home screen.
Item {
    id: card
    property AppRouter router: null
    objectName: "homeNotificationCard"
    visible: cardModel.shown
    implicitWidth: 480
    implicitHeight: cardModel.shown ? surface.implicitHeight : 0
    width: Math.min(implicitWidth, parent ? parent.width : implicitWidth)
    height: implicitHeight

    HomeNotificationCardModel { id: cardModel }

    CardSurface {
        id: surface
        width: card.width
        height: implicitHeight
        radius: 16
        insets: 16
        elevated: true
        implicitHeight: row.implicitHeight + 32
        opacity: 1 - Math.min(Math.abs(x) / card.width, 1) * 0.8

        RowLayout {
            id: row
            width: surface.width - 32
            spacing: 12
            Icon {
                objectName: "homeNotificationIcon"
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                name: cardModel.icon
                color: Theme.palette[cardModel.colorRole]
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                VText {
                    objectName: "homeNotificationTitle"
                    Layout.fillWidth: true
                    text: cardModel.title
                    font: Theme.sized(16, 600)
                    wrapMode: Text.Wrap
                }
                Item { Layout.preferredHeight: 2 }
                VText {
                    objectName: "homeNotificationBody"
                    Layout.fillWidth: true
                    text: cardModel.body
                    font: Theme.bodySmall
                    color: Theme.palette.textMuted
                    wrapMode: Text.Wrap
                }
                Item { Layout.preferredHeight: 4; visible: action.visible }
                Button {
                    id: action
                    objectName: "homeNotificationAction"
                    visible: cardModel.actionLabel !== ""
                    flat: true
                    text: cardModel.actionLabel
                    implicitHeight: 36
                    // The text starts at the line's start, in either direction.
                    leftPadding: LayoutMirroring.enabled ? 8 : 0
                    rightPadding: LayoutMirroring.enabled ? 0 : 8
                    // The layout mirrors it to the right in right-to-left text.
                    Layout.alignment: Qt.AlignLeft
                    onClicked: if (card.router) card.router.pushNamed("renew")
                }
            }
            ToolButton {
                objectName: "homeNotificationDismiss"
                Layout.alignment: Qt.AlignTop
                implicitWidth: 32
                implicitHeight: 32
                padding: 7
                icon.width: 18
                icon.height: 18
                iconName: "close"
                iconColor: Theme.palette.textMuted
                ToolTip.text: cardModel.dismissLabel
                ToolTip.visible: hovered
                Accessible.name: cardModel.dismissLabel
                onClicked: cardModel.dismiss()
            }
        }
        DragHandler {
            id: drag
            target: surface
            yAxis.enabled: false
            onActiveChanged: {
                if (active) return
                if (Math.abs(surface.x) > card.width * 0.35) cardModel.dismiss()
                surface.x = 0
            }
        }
    }
}
