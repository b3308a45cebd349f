import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The about screen: the product and its version, the update row, the operator's links and the
// closing line; its menu copies a description of the installation for support requests.
PageScaffold {
    id: page
    property AppRouter router: null
    objectName: "aboutPage"

    AboutModel { id: model }

    Flickable {
        objectName: "aboutScroll"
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
                title: Texts.table.text("pages.about.title")
                leading: BackNavButton {
                    router: page.router
                    fallbackName: "settings"
                }
                ToolButton {
                    id: menuButton
                    objectName: "aboutMenuButton"
                    iconName: "more"
                    onClicked: menu.open()
                    Menu {
                        id: menu
                        objectName: "aboutMenu"
                        y: menuButton.height
                        MenuItem {
                            objectName: "copyAboutInfoItem"
                            text: Texts.table.text("common.addToClipboard")
                            onTriggered: model.copyAboutInfo()
                        }
                    }
                }
                NotificationBellButton { router: page.router }
            }
            Item { width: 1; height: 16 }

            CardSurface {
                objectName: "appCard"
                width: parent.width
                radius: 16
                implicitHeight: appRow.implicitHeight + 40
                Row {
                    id: appRow
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 16
                    AssetImage {
                        width: 56
                        height: 56
                        anchors.verticalCenter: parent.verticalCenter
                        asset: "assets/images/logo.svg"
                        tint: Theme.palette.brand
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 72
                        spacing: 2
                        VText {
                            objectName: "productName"
                            width: parent.width
                            text: Texts.table.text("common.appTitle")
                            font.family: Theme.fontFamily
                            font.pixelSize: 22
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        VText {
                            objectName: "versionText"
                            width: parent.width
                            text: Texts.table.text("common.version") + " " + model.version
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            color: Theme.palette.textSecondary
                        }
                    }
                }
            }
            Item { width: 1; height: 16 }
            GroupedCard {
                objectName: "updateGroup"
                width: parent.width
                AppUpdateTile {}
            }

            SectionLabel { width: parent.width; text: Texts.table.text("pages.about.links") }
            GroupedCard {
                objectName: "linksGroup"
                width: parent.width
                Repeater {
                    model: [
                        { name: "supportRow", icon: "support", key: "pages.about.support" },
                        { name: "channelRow", icon: "send", key: "pages.about.telegramChannel" },
                        { name: "termsRow", icon: "document", key: "pages.about.termsAndConditions" },
                        { name: "privacyRow", icon: "shield", key: "pages.about.privacyPolicy" }
                    ]
                    ListRow {
                        required property var modelData
                        required property int index
                        objectName: modelData.name
                        iconName: modelData.icon
                        title: Texts.table.text(modelData.key)
                        tappable: true
                        trailing: Icon {
                            implicitWidth: 22
                            implicitHeight: 22
                            name: "openInBrowser"
                            color: Theme.palette.textSecondary
                        }
                        onTapped: {
                            if (index === 0) Links.openSupportPage()
                            else if (index === 1) Links.openChannelPage()
                            else if (index === 2) Links.openTermsPage()
                            else Links.openPrivacyPolicy()
                        }
                    }
                }
            }
            VText {
                objectName: "copyrightText"
                width: parent.width
                topPadding: 24
                horizontalAlignment: Text.AlignHCenter
                text: model.copyright
                font: Theme.bodySmall
                color: Theme.palette.textMuted
            }
        }
    }
}
