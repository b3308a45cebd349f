import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk.Ui

// A toast: an elevated card with the kind's icon, the message (16/500, at most three lines) and
// a small close button.
CardSurface {
    id: toast
    // "info", "error" or "success".
    property string kind: "info"
    property alias message: messageText.text
    signal dismissRequested()
    radius: 12
    elevated: true
    implicitHeight: Math.max(56, layout.implicitHeight + 24)

    RowLayout {
        id: layout
        x: 16
        y: 12
        width: toast.width - 24
        spacing: 12
        Icon {
            objectName: "toastIcon"
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            name: toast.kind === "error" ? "error" : toast.kind === "success" ? "checkCircle" : "info"
            color: toast.kind === "error" ? Theme.palette.danger
                 : toast.kind === "success" ? Theme.palette.success : Theme.palette.accentForeground
        }
        VText {
            id: messageText
            objectName: "toastMessage"
            Layout.fillWidth: true
            font: Theme.titleMedium
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        ToolButton {
            objectName: "toastClose"
            implicitWidth: 32
            implicitHeight: 32
            iconName: "close"
            iconColor: Theme.palette.textSecondary
            icon.width: 18
            icon.height: 18
            ToolTip.text: Texts.table.toolkit("close")
            ToolTip.visible: hovered
            onClicked: toast.dismissRequested()
        }
    }
}
