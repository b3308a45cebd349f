import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The sidebar's foot: the status dot (success when protected, danger otherwise); expanded, with
// the status label, the two rates and the downloaded total under a divider.
Item {
    id: footer
    property bool expanded: true
    property bool protectedNow: false
    property string statusLabel: ""
    property string totalLabel: ""
    property string uploadRate: ""
    property string downloadRate: ""
    property string totalTraffic: ""
    objectName: "statusFooter"
    implicitHeight: expanded ? column.implicitHeight : 12 + 8

    Rectangle {
        id: collapsedDot
        objectName: "statusDotCollapsed"
        visible: !footer.expanded
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        width: 8
        height: 8
        radius: 4
        color: footer.protectedNow ? Theme.palette.success : Theme.palette.danger
        Accessible.name: footer.statusLabel
        HoverHandler { id: dotHover }
        ToolTip.text: footer.statusLabel
        ToolTip.visible: dotHover.hovered
    }
    Column {
        id: column
        visible: footer.expanded
        x: 8
        width: parent.width - 16
        spacing: 0
        Rectangle { width: parent.width; height: 1; color: Theme.palette.border }
        Item { width: 1; height: 12 }
        // Rows start at the start of the line: mirroring moves the anchor and the order.
        Row {
            anchors.left: parent.left
            spacing: 8
            Rectangle {
                objectName: "statusDot"
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: footer.protectedNow ? Theme.palette.success : Theme.palette.danger
                Accessible.name: footer.statusLabel
            }
            VText {
                objectName: "statusLabel"
                text: footer.statusLabel
                font: Theme.labelMedium
            }
        }
        Item { width: 1; height: 4; visible: rates.visible }
        Row {
            id: rates
            objectName: "statusRates"
            visible: footer.uploadRate !== "" && footer.downloadRate !== ""
            anchors.left: parent.left
            spacing: 4
            Icon { width: 14; height: 14; anchors.verticalCenter: parent.verticalCenter; name: "arrowUp"; color: Theme.palette.textSecondary }
            VText { objectName: "uploadRate"; text: footer.uploadRate; font: Theme.bodySmall; color: Theme.palette.textSecondary }
            Item { width: 8; height: 1 }
            Icon { width: 14; height: 14; anchors.verticalCenter: parent.verticalCenter; name: "arrowDown"; color: Theme.palette.textSecondary }
            VText { objectName: "downloadRate"; text: footer.downloadRate; font: Theme.bodySmall; color: Theme.palette.textSecondary }
        }
        Item { width: 1; height: 4; visible: total.visible }
        VText {
            id: total
            objectName: "totalTraffic"
            visible: footer.totalTraffic !== ""
            width: parent.width
            // The amount keeps its own left-to-right order inside a right-to-left label.
            text: footer.totalLabel + " \u2066" + footer.totalTraffic + "\u2069"
            font: Theme.bodySmall
            color: Theme.palette.textSecondary
            elide: Text.ElideRight
        }
    }
}
