import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The account verdict and what to do about it: renew on the web site and check again (expired),
// contact support (unavailable), or just close (active). Log out is offered for both blocking
// verdicts.
Item {
    id: page
    property AppRouter router: null
    property string routeName: ""
    property string location: ""
    property string extra: ""

    RenewalModel { id: renewal }

    AuthPageLayout {
        anchors.fill: parent
        wordmarkWidthFactor: 0.8
        title: renewal.title
        leading: ToolButton {
            objectName: "renewalClose"
            iconName: "close"
            ToolTip.text: Texts.table.text("auth.planTransition.close")
            ToolTip.visible: hovered
            onClicked: renewal.close()
        }

        // Expired.
        NoticeCard {
            objectName: "planEndNotice"
            visible: renewal.kind === "expired"
            width: parent ? parent.width : 0
            tone: "warning"
            message: renewal.planEndText
        }
        RenewOnWebsiteBlock {
            objectName: "renewOnWebsite"
            visible: renewal.kind === "expired"
            width: parent ? parent.width : 0
            renewUrl: renewal.renewUrl
        }
        CheckAgainBlock {
            objectName: "checkAgainBlock"
            visible: renewal.kind === "expired"
            width: parent ? parent.width : 0
            checking: renewal.checking
            showResult: renewal.stillBlocked
            resultText: Texts.table.text("auth.renew.stillExpired")
            onCheckRequested: renewal.checkAgain()
        }
        // Unavailable.
        NoticeCard {
            objectName: "unavailableNotice"
            visible: renewal.kind === "unavailable"
            width: parent ? parent.width : 0
            tone: "danger"
            message: renewal.unavailableText
        }
        Button {
            objectName: "renewalContactSupport"
            visible: renewal.kind === "unavailable"
            width: parent ? parent.width : 0
            iconName: "mail"
            text: Texts.table.text("auth.renew.contactSupport")
            onClicked: Links.emailSupport()
        }
        // Active.
        NoticeCard {
            objectName: "activeNotice"
            visible: renewal.kind === "active"
            width: parent ? parent.width : 0
            tone: "info"
            message: Texts.table.text("auth.renew.activeNotice")
        }
        Button {
            objectName: "renewalDone"
            visible: renewal.kind === "active"
            width: parent ? parent.width : 0
            text: Texts.table.text("auth.planTransition.close")
            onClicked: renewal.close()
        }
        Button {
            objectName: "renewalLogOut"
            visible: renewal.kind !== "active"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            flat: true
            text: Texts.table.text("auth.logout")
            onClicked: renewal.logOut()
        }
    }
}
