import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The settings screen: the account's subscription card, the general and advanced preferences and
// the way to the about screen. Every control writes its value at once.
PageScaffold {
    id: page
    property AppRouter router: null
    objectName: "settingsPage"

    SettingsModel { id: model }

    Flickable {
        objectName: "settingsScroll"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        // The page is drawn over the shell's bottom bar: its rows stop at the page's edge.
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: 24
            y: 24
            width: page.width - 48

            PageHeader {
                width: parent.width
                title: Texts.table.text("pages.settings.title")
                NotificationBellButton { router: page.router }
            }

            SectionLabel { width: parent.width; text: Texts.table.text("auth.account") }
            // The subscription card of the active profile; nothing at all without one.
            Item {
                objectName: "subscriptionCardSlot"
                width: parent.width
                visible: model.hasActiveProfile
                height: visible ? card.height : 0
                SubscriptionCard {
                    id: card
                    width: parent.width
                }
            }

            SectionLabel { width: parent.width; text: Texts.table.text("pages.settings.general.title") }
            GroupedCard {
                objectName: "generalGroup"
                width: parent.width
                ListRow {
                    objectName: "languageRow"
                    iconName: "language"
                    title: Texts.table.text("pages.settings.general.locale")
                    tappable: true
                    trailing: TrailingValue { value: model.languageName }
                    onTapped: model.pickLanguage()
                }
                ListRow {
                    objectName: "themeRow"
                    iconName: model.themeMode === "light" ? "themeLight"
                              : model.themeMode === "dark" ? "themeDark" : "theme"
                    title: Texts.table.text("pages.settings.general.themeMode")
                    tappable: true
                    trailing: TrailingValue { value: model.themeModeLabel }
                    onTapped: model.pickThemeMode()
                }
                SwitchRow {
                    objectName: "blockAdsRow"
                    iconName: "block"
                    title: Texts.table.text("pages.settings.general.blockAds")
                    value: model.blockAds
                    onToggled: (on) => model.setBlockAds(on)
                }
                ListRow {
                    objectName: "closeActionRow"
                    iconName: "windowClose"
                    title: Texts.table.text("pages.settings.general.actionAtClosing")
                    tappable: true
                    trailing: TrailingValue { value: model.closeActionLabel }
                    onTapped: model.pickCloseAction()
                }
                SwitchRow {
                    objectName: "autoStartRow"
                    iconName: "login"
                    title: Texts.table.text("pages.settings.general.autoStart")
                    value: model.autoStart
                    onToggled: (on) => model.setAutoStart(on)
                }
                SwitchRow {
                    objectName: "silentStartRow"
                    iconName: "minimize"
                    title: Texts.table.text("pages.settings.general.silentStart")
                    value: model.silentStart
                    onToggled: (on) => model.setSilentStart(on)
                }
            }

            SectionLabel { width: parent.width; text: Texts.table.text("pages.settings.advanced") }
            GroupedCard {
                objectName: "advancedGroup"
                width: parent.width
                SwitchRow {
                    objectName: "memoryLimitRow"
                    iconName: "memory"
                    title: Texts.table.text("pages.settings.general.memoryLimit")
                    subtitle: Texts.table.text("pages.settings.general.memoryLimitMsg")
                    value: model.memoryLimit
                    onToggled: (on) => model.setMemoryLimit(on)
                }
                ListRow {
                    objectName: "connectionTestUrlRow"
                    iconName: "link"
                    title: Texts.table.text("pages.settings.general.connectionTestUrl")
                    tappable: true
                    trailing: TrailingValue { value: model.connectionTestUrl }
                    onTapped: model.editConnectionTestUrl()
                }
                ListRow {
                    objectName: "aboutRow"
                    iconName: "info"
                    title: Texts.table.text("pages.about.title")
                    tappable: true
                    trailing: Icon {
                        implicitWidth: 22
                        implicitHeight: 22
                        name: "chevronEnd"
                        color: Theme.palette.textSecondary
                        mirrored: LayoutMirroring.enabled
                    }
                    onTapped: if (page.router) page.router.goNamed("about")
                }
            }
        }
    }
}
