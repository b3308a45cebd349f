import QtQuick
import QtQuick.Controls
import Vesk.Ui

// Asked when the window's close button is pressed: keep running in the tray or exit. The text
// follows the connection while the dialog is open; "Remember my choice" stores the answer.
Column {
    id: dialog
    property CloseConfirmationModel model: null
    signal done(var result)
    width: parent ? parent.width : 400

    VText {
        objectName: "closeDialogTitle"
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        width: dialog.width
        text: Texts.table.text("dialogs.windowClosing.title")
        font: Theme.titleLarge
        wrapMode: Text.Wrap
    }
    Column {
        leftPadding: 24
        rightPadding: 24
        topPadding: 12
        width: Math.min(dialog.width, 400)
        spacing: 8
        VText {
            objectName: "closeDialogBody"
            width: parent.width - 48
            text: dialog.model && dialog.model.connected
                  ? Texts.table.text("dialogs.windowClosing.connectedTray")
                  : Texts.table.text("dialogs.windowClosing.idleTray")
            font: Theme.bodyLarge
            color: Theme.palette.textSecondary
            wrapMode: Text.Wrap
        }
        CheckBox {
            objectName: "closeDialogRemember"
            padding: 0
            spacing: 8
            checked: dialog.model ? dialog.model.remember : false
            text: Texts.table.text("dialogs.windowClosing.remember")
            font: Theme.bodyLarge
            onToggled: if (dialog.model) dialog.model.remember = checked
        }
    }
    Row {
        leftPadding: 16
        rightPadding: 16
        topPadding: 8
        bottomPadding: 16
        width: dialog.width
        layoutDirection: Qt.RightToLeft
        spacing: 8
        Button {
            objectName: "closeDialogKeepRunning"
            text: Texts.table.text("dialogs.windowClosing.keepRunning")
            onClicked: dialog.done("hide")
        }
        Button {
            objectName: "closeDialogExit"
            flat: true
            text: Texts.table.text("common.exit")
            onClicked: if (dialog.model) dialog.model.exitApp()
        }
    }
}
