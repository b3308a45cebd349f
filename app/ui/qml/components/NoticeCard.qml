import QtQuick
import QtQuick.Layouts
import Vesk.Ui

// A notice: the tone's icon (20) in the tone's colour and the message (14, line height 1.4);
// the actions wrap under the message 8 px apart.
CardSurface {
    id: notice
    // "info", "warning" or "danger".
    property string tone: "info"
    property string iconName: ""
    property alias message: messageText.text
    default property alias actions: actionFlow.data
    readonly property color toneColor: tone === "danger" ? Theme.palette.danger
        : tone === "warning" ? Theme.palette.warning : Theme.palette.accentForeground
    readonly property string toneIcon: iconName !== "" ? iconName
        : tone === "danger" ? "error" : tone === "warning" ? "warning" : "info"
    insets: 16
    implicitHeight: layout.implicitHeight + 32
    implicitWidth: 320

    RowLayout {
        id: layout
        width: notice.width - 32
        spacing: 12
        Icon {
            objectName: "noticeIcon"
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            name: notice.toneIcon
            color: notice.toneColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            VText {
                id: messageText
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                lineHeight: Theme.relaxedLineHeight
            }
            Flow {
                id: actionFlow
                Layout.fillWidth: true
                spacing: 8
                visible: children.length > 0
            }
        }
    }
}
