import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk.Ui

// The IP-routing warning on an elevated card at most 480 px wide: the danger icon, the title, the
// body naming the adapter, "How to fix" and the close button.
Item {
    id: banner
    property string title: ""
    property string body: ""
    property string howToFixLabel: ""
    property string dismissLabel: ""
    signal howToFix()
    signal dismiss()
    objectName: "localRoutingBanner"
    implicitWidth: 480
    implicitHeight: surface.implicitHeight
    width: Math.min(implicitWidth, parent ? parent.width : implicitWidth)
    height: implicitHeight

    CardSurface {
        id: surface
        width: banner.width
        height: implicitHeight
        radius: 16
        insets: 16
        elevated: true
        implicitHeight: row.implicitHeight + 32

        RowLayout {
            id: row
            width: surface.width - 32
            spacing: 12
            Icon {
                objectName: "localRoutingIcon"
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                name: "warning"
                color: Theme.palette.danger
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                VText {
                    objectName: "localRoutingTitle"
                    Layout.fillWidth: true
                    text: banner.title
                    font: Theme.sized(16, 600)
                    wrapMode: Text.Wrap
                }
                Item { Layout.preferredHeight: 2 }
                VText {
                    objectName: "localRoutingBody"
                    Layout.fillWidth: true
                    text: banner.body
                    // The adapter's name is shown as it is.
                    textFormat: Text.PlainText
                    font: Theme.bodySmall
                    color: Theme.palette.textSecondary
                    wrapMode: Text.Wrap
                }
                Item { Layout.preferredHeight: 4 }
                Button {
                    objectName: "localRoutingHowToFix"
                    flat: true
                    text: banner.howToFixLabel
                    implicitHeight: 32
                    // The text starts at the line's start, in either direction.
                    leftPadding: LayoutMirroring.enabled ? 8 : 0
                    rightPadding: LayoutMirroring.enabled ? 0 : 8
                    // The layout mirrors it to the right in right-to-left text.
                    Layout.alignment: Qt.AlignLeft
                    onClicked: banner.howToFix()
                }
            }
            ToolButton {
                objectName: "localRoutingDismiss"
                Layout.alignment: Qt.AlignTop
                implicitWidth: 32
                implicitHeight: 32
                padding: 7
                icon.width: 18
                icon.height: 18
                iconName: "close"
                iconColor: Theme.palette.textSecondary
                ToolTip.text: banner.dismissLabel
                ToolTip.visible: hovered
                Accessible.name: banner.dismissLabel
                onClicked: banner.dismiss()
            }
        }
    }
}
