import QtQuick
import QtQuick.Controls
import Vesk.Ui

// Every component of the kit on one page, for the screenshot tour and the tests.
PageScaffold {
    id: sheet
    objectName: "componentSheet"

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        Column {
            id: column
            x: 24
            y: 24
            width: sheet.width - 48
            spacing: 12

            PageHeader {
                width: parent.width
                title: "Components"
                ToolButton { iconName: "bell" }
                ToolButton { iconName: "more" }
            }
            SectionLabel { width: parent.width; text: "Grouped card" }
            GroupedCard {
                objectName: "sheetGroupedCard"
                width: parent.width
                ListRow {
                    iconName: "language"
                    title: "Language"
                    tappable: true
                    trailing: TrailingValue { value: "English" }
                }
                ListRow {
                    iconName: "theme"
                    title: "Theme mode"
                    subtitle: "Follows the system"
                    tappable: true
                    trailing: TrailingValue { value: "System default" }
                }
                ListRow {
                    iconName: "info"
                    title: "Disabled row"
                    enabled: false
                    tappable: true
                }
                ListRow {
                    iconName: "error"
                    title: "Tinted row"
                    tint: Theme.palette.danger
                }
            }
            SectionLabel { width: parent.width; text: "Notices" }
            NoticeCard { width: parent.width; tone: "info"; message: "An information notice with a longer text that wraps onto a second line when the window is narrow." }
            NoticeCard {
                width: parent.width
                tone: "warning"
                message: "A warning notice with an action."
                Button { flat: true; text: "Action" }
            }
            NoticeCard { width: parent.width; tone: "danger"; message: "A danger notice." }
            UnreachableNotice { width: parent.width }
            SectionLabel { width: parent.width; text: "Buttons and fields" }
            Flow {
                width: parent.width
                spacing: 8
                Button { text: "Filled"; iconName: "paste" }
                OutlinedButton { text: "Outlined"; iconName: "mail" }
                Button { flat: true; text: "Text" }
                Button { text: "Disabled"; enabled: false }
            }
            TextField { objectName: "sheetField"; width: parent.width; placeholderText: "A text field" }
            TextField { width: parent.width; text: "A field in error"; error: true }
            AutoDirectionTextField { width: parent.width; text: "سلام دنیا" }
            Row {
                spacing: 16
                Switch { checked: true }
                Switch { checked: false }
                CheckBox { checked: true; text: "Checked" }
                BusyIndicator {}
            }
            ProgressBar { width: parent.width; value: 0.4 }
            SectionLabel { width: parent.width; text: "Toasts" }
            AppToast { width: Math.min(parent.width, 480); kind: "info"; message: "An information toast." }
            AppToast { width: Math.min(parent.width, 480); kind: "success"; message: "Profile linked." }
            AppToast { width: Math.min(parent.width, 480); kind: "error"; message: "An error notice that stays five seconds." }
            SectionLabel { width: parent.width; text: "Account blocks" }
            Wordmark {}
            BusyMessage { width: parent.width; message: "Checking your subscription…"; detail: "A detail line" }
            RenewOnWebsiteBlock { width: parent.width }
            CheckAgainBlock { width: parent.width; showResult: true; resultText: "Still expired." }
            SectionLabel { width: parent.width; text: "Locations" }
            Row {
                spacing: 12
                CountryFlag { countryCode: "de" }
                CountryFlag { countryCode: "JP" }
                CountryFlag { countryCode: "us"; circle: false; size: 28 }
                CountryFlag { countryCode: "" }
            }
            LocalRoutingBanner {
                title: "Vesk VPN can't reach the internet"
                body: "IP routing is turned on for Ethernet 2, so Windows sends Vesk VPN's own connections back into the tunnel and nothing gets through."
                howToFixLabel: "How to fix"
                dismissLabel: "Dismiss"
            }
            SectionLabel { width: parent.width; text: "Navigation" }
            Row {
                spacing: 16
                height: 260
                NavigationSidebar {
                    height: 260
                    expanded: true
                    destinations: [{ icon: "home", label: "Home" }, { icon: "settings", label: "Settings" }]
                }
                NavigationSidebar {
                    height: 260
                    expanded: false
                    selectedIndex: 1
                    destinations: [{ icon: "home", label: "Home" }, { icon: "settings", label: "Settings" }]
                }
            }
        }
    }
}
