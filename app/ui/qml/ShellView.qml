import QtQuick
import Vesk.Ui

// The two-branch shell: one stack per branch, each kept while the other shows; the bottom bar on
// a mobile-width window, the sidebar on wider ones (expanded from desktop width).
Rectangle {
    id: shell
    property AppRouter router: null
    readonly property bool mobile: router ? router.mobile : false
    readonly property bool desktop: UiRules.isDesktop(width)
    readonly property var destinations: [
        { icon: "home", label: Texts.table.text("pages.home.title") },
        { icon: "settings", label: Texts.table.text("pages.settings.title") }
    ]
    objectName: "shell"
    color: Theme.palette.pageBackground

    function select(index) {
        router.goBranch(index, index === router.currentBranch)
    }

    // The arrow keys move the focus between the navigation and the page at their edges.
    ShellKeyFocus {
        mobile: shell.mobile
        navigation: navigationScope
        page: shell.router && branchRepeater.count > 0 ? branchRepeater.itemAt(shell.router.currentBranch) : null
    }
    FocusScope {
        id: navigationScope
        objectName: "navigationScope"
        anchors.fill: parent
        NavigationSidebar {
            id: sidebar
            objectName: "sidebar"
            visible: !shell.mobile
            width: visible ? implicitWidth : 0
            height: parent.height
            x: LayoutMirroring.enabled ? shell.width - width : 0
            destinations: shell.destinations
            selectedIndex: shell.router ? shell.router.currentBranch : 0
            expanded: shell.desktop
            onSelected: (index) => shell.select(index)
            trailing: ConnectionStatusPanel { expanded: shell.desktop }
        }
        Rectangle {
            id: bottomBar
            objectName: "bottomBar"
            visible: shell.mobile
            anchors.bottom: parent.bottom
            width: parent.width
            height: visible ? 72 : 0
            color: Theme.palette.barBackground
            Rectangle { width: parent.width; height: 1; color: Theme.palette.border }
            Row {
                anchors.fill: parent
                anchors.topMargin: 1
                Repeater {
                    model: shell.destinations
                    Item {
                        id: tab
                        required property var modelData
                        required property int index
                        readonly property bool selected: shell.router && shell.router.currentBranch === index
                        width: bottomBar.width / 2
                        height: bottomBar.height - 1
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 8
                            width: 64
                            height: 32
                            radius: 16
                            color: tab.selected ? Theme.palette.highlight : Theme.clear
                            Icon {
                                anchors.centerIn: parent
                                width: 22
                                height: 22
                                name: tab.modelData.icon
                                color: tab.selected ? Theme.palette.accentForeground : Theme.palette.textSecondary
                            }
                        }
                        VText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 44
                            text: tab.modelData.label
                            font: Theme.labelMedium
                            color: tab.selected ? Theme.palette.textPrimary : Theme.palette.textSecondary
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: shell.select(tab.index)
                        }
                    }
                }
            }
        }
    }
    Item {
        id: branches
        x: LayoutMirroring.enabled ? 0 : sidebar.width
        width: shell.width - sidebar.width
        height: shell.height - bottomBar.height

        Repeater {
            id: branchRepeater
            model: shell.router ? [shell.router.homeStack, shell.router.settingsStack] : []
            FocusScope {
                id: branch
                required property var modelData
                required property int index
                objectName: "branch" + index
                anchors.fill: parent
                visible: shell.router.currentBranch === index
                focus: visible
                Item {
                    anchors.fill: parent
                    Repeater {
                        model: branch.modelData
                        RoutePage {
                            required property string routeName
                            required property string location
                            required property string extra
                            required property bool isTop
                            width: branches.width
                            height: branches.height
                            visible: isTop
                            router: shell.router
                            page: routeName
                            pageLocation: location
                            pageExtra: extra
                        }
                    }
                }
            }
        }
    }
}
