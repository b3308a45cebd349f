import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The desktop navigation: 240 wide expanded, 72 collapsed, on barBackground with a 1 px border
// toward the content; the header, 24 px, the destinations 4 px apart, free space, the trailing.
Rectangle {
    id: sidebar
    // Each destination: {icon, label}.
    property var destinations: []
    property int selectedIndex: 0
    property bool expanded: true
    property Item trailing: null
    signal selected(int index)
    readonly property bool rightToLeft: LayoutMirroring.enabled
    implicitWidth: expanded ? 240 : 72
    color: Theme.palette.barBackground

    Rectangle {
        objectName: "sidebarBorder"
        width: 1
        height: parent.height
        x: sidebar.rightToLeft ? 0 : parent.width - 1
        color: Theme.palette.border
    }
    // The trailing item sits at the foot, under the free space.
    onTrailingChanged: if (trailing) trailing.parent = trailingSlot
    Component.onCompleted: if (trailing) trailing.parent = trailingSlot
    Flickable {
        id: flick
        anchors.fill: parent
        anchors.margins: 12
        contentHeight: Math.max(height, column.implicitHeight + trailingSlot.height)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Item {
            id: trailingSlot
            objectName: "sidebarTrailing"
            width: column.width
            height: sidebar.trailing ? sidebar.trailing.implicitHeight : 0
            y: flick.contentHeight - height
            onChildrenChanged: {
                for (let i = 0; i < children.length; ++i)
                    children[i].width = Qt.binding(() => trailingSlot.width)
            }
        }
        Column {
            id: column
            width: parent.width
            spacing: 0
            Item {
                width: column.width
                height: 48
                SidebarHeader {
                    expanded: sidebar.expanded
                    height: 48
                    anchors.left: sidebar.expanded ? parent.left : undefined
                    anchors.leftMargin: 8
                    anchors.horizontalCenter: sidebar.expanded ? undefined : parent.horizontalCenter
                }
            }
            Item { width: 1; height: 24 }
            Repeater {
                model: sidebar.destinations
                SidebarEntry {
                    required property var modelData
                    required property int index
                    objectName: "sidebarEntry" + index
                    width: column.width
                    iconName: modelData.icon
                    label: modelData.label
                    expanded: sidebar.expanded
                    selected: index === sidebar.selectedIndex
                    onClicked: sidebar.selected(index)
                    bottomInset: -4
                    height: 44
                }
            }
        }
    }
}
