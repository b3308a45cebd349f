import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk.Ui

// A question with two answers: closes with false for the first action, true for the second.
Column {
    id: dialog
    property string title: ""
    property string message: ""
    property string cancelLabel: ""
    property string confirmLabel: ""
    property bool destructive: false
    signal done(var result)
    padding: 24
    spacing: 16
    width: parent ? parent.width : 400

    VText {
        objectName: "dialogTitle"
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
    RowLayout {
        width: dialog.width - 48
        spacing: 8
        Item { Layout.fillWidth: true }
        DialogAction {
            objectName: "dialogCancel"
            text: dialog.cancelLabel
            onClicked: dialog.done(false)
        }
        DialogAction {
            objectName: "dialogConfirm"
            text: dialog.confirmLabel
            destructive: dialog.destructive
            onClicked: dialog.done(true)
        }
    }
}
