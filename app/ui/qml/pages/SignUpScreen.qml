import QtQuick
import QtQuick.Controls
import Vesk.Ui

// Create an account: e-mail, password and display name, each checked before anything is sent;
// on success the verification page takes this page's place.
Item {
    id: page
    property AppRouter router: null
    property string routeName: ""
    property string location: ""
    property string extra: ""

    SignUpModel { id: signUp }

    function submit() { signUp.submit(email.text, password.text, displayName.text) }

    AuthPageLayout {
        anchors.fill: parent
        wordmarkWidthFactor: 0.8
        title: Texts.table.text("auth.register.createAccount")
        leading: BackNavButton {
            router: page.router
            fallbackName: "auth"
        }

        FormField {
            id: email
            objectName: "signUpEmail"
            width: parent ? parent.width : 0
            enabled: !signUp.busy
            label: Texts.table.text("auth.register.emailLabel")
            errorText: signUp.emailError
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            onAccepted: password.input.forceActiveFocus()
        }
        FormField {
            id: password
            objectName: "signUpPassword"
            width: parent ? parent.width : 0
            enabled: !signUp.busy
            label: Texts.table.text("auth.register.passwordLabel")
            hint: Texts.table.text("auth.register.passwordRule")
            errorText: signUp.passwordError
            secret: true
            onAccepted: displayName.input.forceActiveFocus()
        }
        FormField {
            id: displayName
            objectName: "signUpDisplayName"
            width: parent ? parent.width : 0
            enabled: !signUp.busy
            label: Texts.table.text("auth.register.displayNameLabel")
            hint: Texts.table.text("auth.register.displayNameRule")
            errorText: signUp.displayNameError
            onAccepted: page.submit()
        }
        UnreachableNotice {
            objectName: "signUpUnreachable"
            visible: signUp.unreachable
            width: parent ? parent.width : 0
        }
        VText {
            objectName: "signUpOutcome"
            visible: !signUp.unreachable && signUp.outcomeText !== ""
            width: parent ? parent.width : 0
            text: signUp.outcomeText
            color: Theme.palette.danger
            wrapMode: Text.Wrap
        }
        BusyButton {
            objectName: "signUpSubmit"
            width: parent ? parent.width : 0
            busy: signUp.busy
            text: Texts.table.text("auth.register.submit")
            onClicked: page.submit()
        }
    }
}
