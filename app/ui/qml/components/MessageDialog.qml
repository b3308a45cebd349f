import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The message dialog's body: the title, the message and OK.
Column {
    id: dialog
    property string title: ""
    property string message: ""
    signal done(var result)
    padding: 24
    spacing: 16
    width: parent ? parent.width : 400

    VText {
        objectName: "dialogTitle"
        visible: dialog.title !== ""
        width: dialog.width - 48
        text: dialog.title
        font: Theme.titleLarge
        wrapMode: Text.Wrap
    }
    VText {
        objectName: "dialogMessage"
        width: dialog.width - 48
        text: dialog.message
        font: Theme.bodyLarge
        color: Theme.palette.textSecondary
        wrapMode: Text.Wrap
    }
    Row {
        width: dialog.width - 48
        layoutDirection: Qt.RightToLeft
        Button {
            objectName: "dialogOk"
            flat: true
            text: Texts.table.text("common.ok")
            onClicked: dialog.done(undefined)
        }
    }
}
