import QtQuick
import QtQuick.Controls
import Vesk.Ui

// After a sign-up: open the mailed link, then sign in; the link can be sent again.
Item {
    id: page
    property AppRouter router: null
    property string routeName: ""
    property string location: ""
    property string extra: ""

    VerifyEmailModel {
        id: verify
        email: page.extra
    }

    AuthPageLayout {
        anchors.fill: parent
        wordmarkWidthFactor: 0.8
        title: Texts.table.text("auth.verifyEmail.title")
        leading: BackNavButton {
            router: page.router
            fallbackName: "auth"
        }

        VText {
            objectName: "verifyBody"
            width: parent ? parent.width : 0
            text: verify.body
            font: Theme.bodyLarge
            lineHeight: Theme.relaxedLineHeight
            wrapMode: Text.Wrap
        }
        VText {
            objectName: "verifyNote"
            width: parent ? parent.width : 0
            text: Texts.table.text("auth.verifyEmail.note")
            color: Theme.palette.textSecondary
            wrapMode: Text.Wrap
        }
        VText {
            objectName: "verifyResendStatus"
            visible: verify.resendStatus === "sent" || verify.resendStatus === "failed"
            width: parent ? parent.width : 0
            text: verify.resendStatus === "sent" ? Texts.table.text("auth.verifyEmail.resendSent")
                                                 : Texts.table.text("auth.verifyEmail.resendFailed")
            color: verify.resendStatus === "sent" ? Theme.palette.success : Theme.palette.danger
            wrapMode: Text.Wrap
        }
        BusyButton {
            objectName: "verifyResend"
            visible: verify.hasEmail
            width: parent ? parent.width : 0
            outlined: true
            iconName: "mail"
            busy: verify.resendStatus === "sending"
            text: Texts.table.text("auth.verifyEmail.resend")
            onClicked: verify.resend()
        }
        Button {
            objectName: "verifyBackToSignIn"
            width: parent ? parent.width : 0
            text: Texts.table.text("auth.verifyEmail.backToLogin")
            onClicked: if (page.router) page.router.go("/auth/login")
        }
        Button {
            objectName: "verifyOpenAccount"
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            flat: true
            iconName: "openInBrowser"
            text: Texts.table.text("auth.verifyEmail.openWebsite")
            onClicked: Links.openAccountPage()
        }
    }
}
