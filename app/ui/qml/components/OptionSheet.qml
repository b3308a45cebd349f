import QtQuick
import Vesk.Ui

// A picker: the title (22/600) and one row per option, the selected one checked; choosing a row
// closes the dialog with that option's value.
Column {
    id: sheet
    property string title: ""
    // Each option: {value, label}.
    property var options: []
    property var selected
    signal chosen(var value)
    spacing: 0
    bottomPadding: 8

    VText {
        width: sheet.width
        padding: 24
        bottomPadding: 12
        text: sheet.title
        font: Theme.titleLarge
        wrapMode: Text.Wrap
    }
    Repeater {
        model: sheet.options
        OptionRow {
            required property var modelData
            objectName: "optionRow"
            width: sheet.width
            label: modelData.label
            selected: modelData.value === sheet.selected
            onClicked: sheet.chosen(modelData.value)
        }
    }
}
