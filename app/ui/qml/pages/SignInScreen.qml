import QtQuick
import QtQuick.Controls
import Vesk.Ui

// Sign in with e-mail and password; the account's subscription becomes the profile, and the
// router then leaves the account area by itself.
Item {
    id: page
    property AppRouter router: null
    property string routeName: ""
    property string location: ""
    property string extra: ""

    SignInModel { id: signIn }

    function submit() { signIn.submit(email.text, password.text) }

    AuthPageLayout {
        anchors.fill: parent
        wordmarkWidthFactor: 0.8
        title: Texts.table.text("auth.login.signInWithEmail")
        leading: BackNavButton {
            router: page.router
            fallbackName: "auth"
        }

        FormField {
            id: email
            objectName: "signInEmail"
            width: parent ? parent.width : 0
            enabled: !signIn.busy
            label: Texts.table.text("auth.login.emailLabel")
            iconName: "mail"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onAccepted: password.input.forceActiveFocus()
        }
        FormField {
            id: password
            objectName: "signInPassword"
            width: parent ? parent.width : 0
            enabled: !signIn.busy
            label: Texts.table.text("auth.login.passwordLabel")
            iconName: "lock"
            secret: true
            onAccepted: page.submit()
        }
        VText {
            objectName: "signInFormError"
            visible: signIn.formError !== ""
            width: parent ? parent.width : 0
            text: signIn.formError
            color: Theme.palette.danger
            wrapMode: Text.Wrap
        }
        UnreachableNotice {
            objectName: "signInUnreachable"
            visible: signIn.unreachable
            width: parent ? parent.width : 0
        }
        VText {
            objectName: "signInOutcome"
            visible: !signIn.unreachable && signIn.outcomeText !== ""
            width: parent ? parent.width : 0
            text: signIn.outcomeText
            color: Theme.palette.danger
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "signInOpenAccount"
            visible: !signIn.unreachable && signIn.offersAccountPage
            flat: true
            iconName: "openInBrowser"
            text: Texts.table.text("auth.login.openWebsite")
            onClicked: Links.openAccountPage()
        }
        BusyButton {
            objectName: "signInSubmit"
            width: parent ? parent.width : 0
            busy: signIn.busy
            text: Texts.table.text("auth.login.signInButton")
            onClicked: page.submit()
        }
    }
}
