import QtQuick
import QtQuick.Controls
import Vesk.Ui

// One destination: at least 40 high, radius 8; the icon (20), 12 px and the label when expanded,
// the icon alone when collapsed. Selected: highlight behind, icon in accentForeground.
AbstractButton {
    id: entry
    property string iconName: ""
    property string label: ""
    property bool selected: false
    property bool expanded: true
    implicitHeight: 40
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checked: selected

    background: Rectangle {
        radius: 8
        color: entry.selected ? Theme.palette.highlight
             : entry.hovered ? Theme.withAlpha(Theme.palette.highlight, 0.5) : Theme.clear
    }
    contentItem: Item {
        // Anchored, so the row mirrors for right-to-left text.
        Icon {
            id: glyph
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: entry.expanded ? parent.left : undefined
            anchors.leftMargin: 12
            anchors.horizontalCenter: entry.expanded ? undefined : parent.horizontalCenter
            name: entry.iconName
            color: entry.selected ? Theme.palette.accentForeground : Theme.palette.textSecondary
        }
        VText {
            visible: entry.expanded
            anchors.left: glyph.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: entry.label
            font: Theme.titleMedium
            color: entry.selected ? Theme.palette.textPrimary : Theme.palette.textSecondary
            elide: Text.ElideRight
        }
    }
}
