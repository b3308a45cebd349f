import QtQuick
import QtQuick.Controls
import Vesk.Ui

// A route whose screen is not built yet: its name, clearly marked, and a way back. The account
// area's routes stand in the account layout, the others on a plain page.
Item {
    id: page
    property AppRouter router: null
    property string routeName: ""
    property string location: ""
    property string extra: ""
    readonly property bool accountArea: ["auth", "login", "register", "verifyEmail", "renew",
                                         "vpnDisclosure", "dataDisclosure"].indexOf(routeName) >= 0
    readonly property bool canGoBack: router !== null && router.location !== "" && router.canPop()
    readonly property string notice: "Not built yet: the \u201c" + routeName + "\u201d screen ("
                                     + location + ") is a placeholder."

    Loader {
        anchors.fill: parent
        sourceComponent: page.accountArea ? accountPlaceholder : plainPlaceholder
    }
    Component {
        id: accountPlaceholder
        AuthPageLayout {
            title: page.routeName
            NoticeCard {
                objectName: "placeholderNotice"
                width: parent ? parent.width : 0
                tone: "warning"
                message: page.notice
            }
            OutlinedButton {
                visible: page.canGoBack
                width: parent ? parent.width : 0
                iconName: "back"
                text: Texts.table.toolkit("back")
                onClicked: page.router.pop()
            }
        }
    }
    Component {
        id: plainPlaceholder
        PageScaffold {
            Column {
                anchors.fill: parent
                anchors.margins: 24
                spacing: 16
                Row {
                    width: parent.width
                    spacing: 8
                    BackNavButton {
                        visible: page.canGoBack
                        anchors.verticalCenter: parent.verticalCenter
                        router: page.router
                    }
                    VText {
                        objectName: "pageTitle"
                        text: page.routeName
                        font: Theme.headlineLarge
                    }
                }
                NoticeCard {
                    objectName: "placeholderNotice"
                    width: Math.min(parent.width, 560)
                    x: LayoutMirroring.enabled ? parent.width - width : 0
                    tone: "warning"
                    message: page.notice
                }
            }
        }
    }
}
