import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The account service cannot be reached: a danger notice with the account page and support.
NoticeCard {
    tone: "danger"
    iconName: "noConnection"
    message: Texts.table.text("auth.unreachable.body")
    Button {
        flat: true
        iconName: "openInBrowser"
        text: Texts.table.text("auth.unreachable.openAccount")
        onClicked: Links.openAccountPage()
    }
    Button {
        flat: true
        iconName: "mail"
        text: Texts.table.text("auth.unreachable.contactSupport")
        onClicked: Links.emailSupport()
    }
}
