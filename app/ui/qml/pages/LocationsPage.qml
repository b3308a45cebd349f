import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk.Ui

// The locations page: the header with the latency test, the sort menu and the bell, then the
// overview's state: loading, its failure, or the list of locations.
PageScaffold {
    id: page
    property AppRouter router: null
    objectName: "locationsPage"

    LocationsModel {
        id: locations
        onLeave: if (page.router) page.router.goNamed("home")
    }
    readonly property var sortKeys: ["pages.proxies.sortOptions.unsorted",
                                     "pages.proxies.sortOptions.name",
                                     "pages.proxies.sortOptions.delay",
                                     "pages.proxies.sortOptions.usage"]

    PageHeader {
        id: header
        x: 24
        y: 24
        width: page.width - 48
        title: Texts.table.text("pages.proxies.title")
        ToolButton {
            objectName: "testLatencyButton"
            iconName: "speed"
            enabled: locations.connected
            ToolTip.text: Texts.table.text("pages.proxies.testDelay")
            ToolTip.visible: hovered
            onClicked: locations.testLatency()
        }
        ToolButton {
            id: sortButton
            objectName: "sortButton"
            iconName: "sort"
            iconMirrored: LayoutMirroring.enabled
            padding: 8
            ToolTip.text: Texts.table.text("pages.proxies.sort")
            ToolTip.visible: hovered && !sortMenu.visible
            onClicked: sortMenu.open()
            Menu {
                id: sortMenu
                objectName: "sortMenu"
                y: sortButton.height
                Repeater {
                    model: page.sortKeys
                    MenuItem {
                        id: sortItem
                        required property string modelData
                        required property int index
                        objectName: "sortItem" + index
                        text: Texts.table.text(modelData)
                        // Marked, not toggled: the mode in force is the model's.
                        checked: index === locations.sortIndex
                        contentItem: RowLayout {
                            spacing: 12
                            VText {
                                Layout.fillWidth: true
                                text: sortItem.text
                                font: Theme.titleMedium
                                elide: Text.ElideRight
                            }
                            Icon {
                                visible: sortItem.checked
                                Layout.preferredWidth: 22
                                Layout.preferredHeight: 22
                                name: "check"
                                color: Theme.palette.accentForeground
                            }
                        }
                        onTriggered: locations.setSort(index)
                    }
                }
            }
        }
        NotificationBellButton { router: page.router }
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.topMargin: 16
        anchors.bottom: parent.bottom
        width: parent.width

        BusyIndicator {
            objectName: "locationsLoading"
            anchors.centerIn: parent
            visible: locations.state === "loading"
            running: visible
        }
        VText {
            objectName: "locationsFailure"
            visible: locations.state === "failure"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 480)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: locations.failureMessage
            color: Theme.palette.danger
        }
        ListView {
            id: list
            objectName: "locationsList"
            visible: locations.state === "loaded"
            anchors.fill: parent
            anchors.bottomMargin: 8
            clip: true
            model: locations.rows
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: LocationRow {
                required property int index
                required property var model
                title: model.title
                countryCode: model.countryCode
                isGroup: model.isGroup
                modeIcon: model.modeIcon
                delayClass: model.delayClass
                delayText: model.delayText
                delayLabel: model.delayLabel
                selected: model.selected
                width: list.width
                onClicked: locations.choose(index)
            }
        }
    }
}
