import QtQuick
import QtQuick.Controls
import Vesk.Ui

// A labelled text field of a form: the label above (in the field's state colour), an optional
// leading icon, the hint and the error text under it. A secret field hides its text until its
// eye button shows it. The inner field is named after this one with "Input" appended.
Column {
    id: formField
    property string label: ""
    property string iconName: ""
    property string hint: ""
    property string errorText: ""
    property bool secret: false
    property bool revealed: false
    property alias text: input.text
    property alias input: input
    property int inputMethodHints: Qt.ImhNone
    // The keyboard's action: move on, or submit the form.
    signal accepted()
    spacing: 6

    VText {
        objectName: formField.objectName + "Label"
        visible: formField.label !== ""
        width: formField.width
        text: formField.label
        font: Theme.labelLarge
        color: input.stateColor
    }
    TextField {
        id: input
        objectName: formField.objectName + "Input"
        width: formField.width
        enabled: formField.enabled
        error: formField.errorText !== ""
        echoMode: formField.secret && !formField.revealed ? TextInput.Password : TextInput.Normal
        inputMethodHints: formField.inputMethodHints
                          | (formField.secret ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : 0)
        leftPadding: formField.iconName !== "" ? 48 : 16
        rightPadding: formField.secret ? 48 : 16
        onAccepted: formField.accepted()

        Icon {
            visible: formField.iconName !== ""
            x: LayoutMirroring.enabled ? parent.width - 16 - width : 16
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: formField.iconName
            color: Theme.palette.textMuted
        }
        ToolButton {
            objectName: formField.objectName + "Reveal"
            visible: formField.secret
            x: LayoutMirroring.enabled ? 4 : parent.width - width - 4
            anchors.verticalCenter: parent.verticalCenter
            iconName: formField.revealed ? "visibilityOff" : "visibility"
            iconColor: Theme.palette.textSecondary
            focusPolicy: Qt.NoFocus
            onClicked: formField.revealed = !formField.revealed
        }
    }
    VText {
        objectName: formField.objectName + "Hint"
        visible: formField.hint !== "" && formField.errorText === ""
        width: formField.width
        text: formField.hint
        font: Theme.bodySmall
        color: Theme.palette.textMuted
        wrapMode: Text.Wrap
    }
    VText {
        objectName: formField.objectName + "Error"
        visible: formField.errorText !== ""
        width: formField.width
        text: formField.errorText
        font: Theme.bodySmall
        color: Theme.palette.danger
        wrapMode: Text.Wrap
    }
}
