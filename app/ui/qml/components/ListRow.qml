import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk.Ui

// A row at least 48 high: icon (22), 16 px, title (16/500) and subtitle (12, textMuted), then the
// trailing element. Tappable only with an action and enabled; drawn at 40 % when disabled.
AbstractButton {
    id: row
    property string iconName: ""
    property string title: ""
    property string subtitle: ""
    property Item trailing: null
    property bool tappable: false
    property color tint: Theme.clear
    readonly property bool tinted: tint.a > 0

    hoverEnabled: tappable && enabled
    opacity: enabled ? 1 : 0.4
    implicitHeight: Math.max(48, content.implicitHeight + 16)
    implicitWidth: content.implicitWidth + 32
    leftPadding: 16
    rightPadding: 16
    focusPolicy: tappable ? Qt.StrongFocus : Qt.NoFocus
    signal tapped()
    onClicked: if (tappable && enabled) tapped()

    background: Rectangle {
        color: row.tappable && row.enabled && (row.down || row.hovered || row.visualFocus)
               ? Theme.palette.highlight : Theme.clear
        Behavior on color { ColorAnimation { duration: Theme.reducedMotion ? 0 : 200 } }
    }
    contentItem: RowLayout {
        id: content
        spacing: 16
        Icon {
            visible: row.iconName !== ""
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            name: row.iconName
            color: row.tinted ? row.tint : Theme.palette.textSecondary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            VText {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: row.title
                font: Theme.titleMedium
                color: row.tinted ? row.tint : Theme.palette.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            VText {
                visible: row.subtitle !== ""
                Layout.fillWidth: true
                text: row.subtitle
                font: Theme.bodySmall
                color: Theme.palette.textMuted
                elide: Text.ElideRight
            }
        }
        Item {
            id: trailingSlot
            visible: row.trailing !== null
            implicitWidth: row.trailing ? row.trailing.implicitWidth : 0
            implicitHeight: row.trailing ? row.trailing.implicitHeight : 0
            Layout.preferredWidth: implicitWidth
            Layout.preferredHeight: implicitHeight
        }
    }
    Component.onCompleted: if (row.trailing) row.trailing.parent = trailingSlot
    // A row without an action takes no taps at all (no press feedback either); a control in its
    // trailing slot, above this, still does.
    MouseArea {
        anchors.fill: parent
        z: -1
        enabled: !row.tappable
        acceptedButtons: Qt.AllButtons
    }
}
