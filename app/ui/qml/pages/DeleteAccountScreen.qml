import QtQuick
import QtQuick.Controls
import Vesk.Ui

// What deleting the account means, the password (and the e-mail on a device set up with a
// token), one more confirmation, then the deletion; the logout that follows leaves this page.
Item {
    id: page
    property AppRouter router: null
    property string routeName: ""
    property string location: ""
    property string extra: ""

    DeleteAccountModel { id: deletion }

    function submit() { deletion.submit(email.text, password.text) }

    PageScaffold {
        anchors.fill: parent

        Flickable {
            objectName: "deleteScroll"
            anchors.fill: parent
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: column
                x: (parent.width - width) / 2
                width: Math.min(page.width, UiRules.authColumnMaxWidth())
                padding: 24
                spacing: 16

                PageHeader {
                    width: column.width - 48
                    title: Texts.table.text("auth.deleteAccount.title")
                    leading: BackNavButton {
                        router: page.router
                        fallbackName: "settings"
                        enabled: !deletion.busy
                    }
                }
                VText {
                    width: column.width - 48
                    text: Texts.table.text("auth.deleteAccount.subtitle")
                    font: Theme.bodyLarge
                    color: Theme.palette.textSecondary
                    wrapMode: Text.Wrap
                }
                CardSurface {
                    objectName: "deleteConsequences"
                    width: column.width - 48
                    implicitHeight: consequences.implicitHeight
                    Column {
                        id: consequences
                        width: parent.width
                        Repeater {
                            model: ["auth.deleteAccount.consequencePermanent",
                                    "auth.deleteAccount.consequenceDevice",
                                    "auth.deleteAccount.consequenceStore"]
                            Column {
                                required property string modelData
                                required property int index
                                width: consequences.width
                                Rectangle {
                                    visible: index > 0
                                    x: 16
                                    width: parent.width - 32
                                    height: 1
                                    color: Theme.palette.border
                                }
                                VText {
                                    width: parent.width
                                    padding: 16
                                    text: Texts.table.text(modelData)
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
                VText {
                    objectName: "deleteNeedsSignIn"
                    visible: deletion.needsEmail
                    width: column.width - 48
                    text: Texts.table.text("auth.deleteAccount.needsSignIn")
                    color: Theme.palette.textSecondary
                    wrapMode: Text.Wrap
                }
                FormField {
                    id: email
                    objectName: "deleteEmail"
                    visible: deletion.needsEmail
                    width: column.width - 48
                    enabled: !deletion.busy
                    label: Texts.table.text("auth.login.emailLabel")
                    iconName: "mail"
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    onAccepted: password.input.forceActiveFocus()
                }
                FormField {
                    id: password
                    objectName: "deletePassword"
                    width: column.width - 48
                    enabled: !deletion.busy
                    label: Texts.table.text("auth.deleteAccount.passwordLabel")
                    iconName: "lock"
                    secret: true
                    onAccepted: page.submit()
                }
                VText {
                    objectName: "deleteFormError"
                    visible: deletion.formError !== ""
                    width: column.width - 48
                    text: deletion.formError
                    color: Theme.palette.danger
                    wrapMode: Text.Wrap
                }
                VText {
                    objectName: "deleteOutcome"
                    visible: deletion.outcomeText !== ""
                    width: column.width - 48
                    text: deletion.outcomeText
                    color: Theme.palette.danger
                    wrapMode: Text.Wrap
                }
                BusyButton {
                    objectName: "deleteSubmit"
                    width: column.width - 48
                    outlined: true
                    tint: Theme.palette.danger
                    busy: deletion.busy
                    text: Texts.table.text("auth.deleteAccount.confirmAction")
                    onClicked: page.submit()
                }
                Button {
                    objectName: "deleteKeep"
                    width: column.width - 48
                    flat: true
                    enabled: !deletion.busy
                    text: Texts.table.text("auth.deleteAccount.cancel")
                    onClicked: if (page.router) page.router.back("settings")
                }
                VText {
                    width: column.width - 48
                    text: Texts.table.text("auth.deleteAccount.supportHint")
                    font: Theme.bodySmall
                    color: Theme.palette.textMuted
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                Button {
                    objectName: "deleteSupport"
                    anchors.horizontalCenter: parent.horizontalCenter
                    flat: true
                    text: Links.supportAddress()
                    onClicked: Links.emailSupport()
                }
            }
        }
    }
}
