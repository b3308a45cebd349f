import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The account area's first page: import a subscription link from the clipboard, sign in with
// e-mail or create an account; the two disclosures are linked under them. While an import runs
// the buttons are disabled and a busy ring shows.
Item {
    id: page
    property AppRouter router: null
    property string routeName: ""
    property string location: ""
    property string extra: ""

    WelcomeModel { id: welcome }

    component WelcomeButton: Button {
        width: parent ? parent.width : 0
        implicitHeight: 60
        enabled: !welcome.busy
        icon.width: 24
        icon.height: 24
        font.family: Theme.fontFamily
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }

    AuthPageLayout {
        anchors.fill: parent
        wordmarkWidthFactor: 0.8

        WelcomeButton {
            objectName: "welcomePaste"
            iconName: "paste"
            text: Texts.table.text("auth.paste")
            onClicked: welcome.pasteFromClipboard()
        }
        OutlinedButton {
            objectName: "welcomeSignIn"
            width: parent ? parent.width : 0
            implicitHeight: 60
            enabled: !welcome.busy
            iconName: "mail"
            icon.width: 24
            icon.height: 24
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.weight: Font.DemiBold
            text: Texts.table.text("auth.login.signInWithEmail")
            onClicked: if (page.router) page.router.push("/auth/login")
        }
        OutlinedButton {
            objectName: "welcomeRegister"
            width: parent ? parent.width : 0
            implicitHeight: 60
            enabled: !welcome.busy
            iconName: "personAdd"
            icon.width: 24
            icon.height: 24
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.weight: Font.DemiBold
            text: Texts.table.text("auth.register.createAccount")
            onClicked: if (page.router) page.router.push("/auth/register")
        }
        Item {
            visible: welcome.busy
            width: parent ? parent.width : 0
            height: 32
            BusyIndicator {
                objectName: "welcomeBusy"
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                running: welcome.busy
            }
        }
        // How the VPN handles traffic and which account data the app keeps, before any choice.
        Flow {
            width: parent ? parent.width : 0
            spacing: 8
            Button {
                objectName: "welcomeVpnDisclosure"
                flat: true
                text: Texts.table.text("disclosure.vpn.title")
                onClicked: if (page.router) page.router.push("/disclosure/vpn")
            }
            Button {
                objectName: "welcomeDataDisclosure"
                flat: true
                text: Texts.table.text("disclosure.data.title")
                onClicked: if (page.router) page.router.push("/disclosure/data")
            }
        }
    }
}
