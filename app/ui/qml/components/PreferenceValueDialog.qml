import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk.Ui

// Edits a text preference: a field (with suggestions while typing, when given), then Reset,
// Cancel and OK. Closes with the text on OK, with nothing otherwise.
Column {
    id: dialog
    property string title: ""
    property string initialValue: ""
    property var suggestions: null
    signal done(var result)
    signal resetRequested()
    padding: 24
    spacing: 16
    width: parent ? parent.width : 400
    readonly property bool suggesting: suggestions !== null && suggestions !== undefined

    VText {
        width: dialog.width - 48
        text: dialog.title
        font: Theme.titleLarge
        wrapMode: Text.Wrap
    }
    AutoDirectionTextField {
        id: plainField
        objectName: "valueField"
        visible: !dialog.suggesting
        width: dialog.width - 48
        hint: dialog.title
        text: dialog.initialValue
        focus: !dialog.suggesting
    }
    Column {
        visible: dialog.suggesting
        width: dialog.width - 48
        spacing: 4
        TextField {
            id: suggestField
            objectName: "suggestionField"
            width: parent.width
            text: dialog.initialValue
            LayoutMirroring.enabled: false
            focus: dialog.suggesting
            // Enter, Tab and Select move to OK instead of confirming.
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                        || event.key === Qt.Key_Tab || event.key === Qt.Key_Select) {
                    okButton.forceActiveFocus()
                    event.accepted = true
                }
            }
        }
        Repeater {
            model: dialog.suggesting && suggestField.activeFocus
                   ? UiRules.suggestionsFor(suggestField.text, dialog.suggestions) : []
            ItemDelegate {
                required property string modelData
                width: suggestField.width
                topPadding: 3
                bottomPadding: 3
                leftPadding: 10
                rightPadding: 10
                implicitHeight: 32
                text: modelData
                font: Theme.bodySmall
                LayoutMirroring.enabled: false
                onClicked: {
                    suggestField.text = modelData
                    suggestField.deselect()
                }
            }
        }
    }
    RowLayout {
        width: dialog.width - 48
        spacing: 8
        Button {
            objectName: "dialogReset"
            flat: true
            text: Texts.table.text("common.reset")
            onClicked: {
                dialog.resetRequested()
                dialog.done(undefined)
            }
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "dialogCancel"
            flat: true
            text: Texts.table.text("common.cancel")
            onClicked: dialog.done(undefined)
        }
        Button {
            id: okButton
            objectName: "dialogOk"
            flat: true
            text: Texts.table.text("common.ok")
            onClicked: dialog.done(dialog.suggesting ? suggestField.text : plainField.text)
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
        }
    }
}
