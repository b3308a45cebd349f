import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The update dialog's body: the offer (install, later, skip), then the download with its progress,
// the check, the installer's start, or why the install stopped. Closes with "later", "skip" or
// nothing; it cannot be closed while an install runs.
Column {
    id: dialog
    property AppUpdateDialogModel model: null
    readonly property string phase: model ? model.phase : "offer"
    readonly property bool holdOpen: model ? model.holdOpen : false
    signal done(var result)
    padding: 24
    spacing: 16
    width: parent ? parent.width : 400

    VText {
        objectName: "dialogTitle"
        width: dialog.width - 48
        text: Texts.table.text("dialogs.appUpdate.title")
        font: Theme.titleLarge
        wrapMode: Text.Wrap
    }
    // The offer.
    Column {
        objectName: "offerView"
        visible: dialog.phase === "offer"
        width: dialog.width - 48
        spacing: 12
        VText {
            objectName: "updateBody"
            width: parent.width
            text: dialog.model ? dialog.model.body : ""
            font: Theme.bodyLarge
            wrapMode: Text.Wrap
        }
        VText {
            objectName: "updateImportant"
            visible: dialog.model !== null && dialog.model.important
            width: parent.width
            text: Texts.table.text("dialogs.appUpdate.important")
            font.family: Theme.bodyLarge.family
            font.pixelSize: Theme.bodyLarge.pixelSize
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        VText {
            objectName: "updateNote"
            width: parent.width
            text: dialog.model && dialog.model.connected
                  ? Texts.table.text("dialogs.appUpdate.whatHappens")
                  : Texts.table.text("dialogs.appUpdate.connectFirst")
            font: Theme.bodyMedium
            color: Theme.palette.textSecondary
            wrapMode: Text.Wrap
        }
    }
    // Downloading, verifying, installing: the message, 12 px and the bar.
    Column {
        objectName: "progressView"
        visible: ["downloading", "verifying", "installing"].indexOf(dialog.phase) >= 0
        width: dialog.width - 48
        spacing: 12
        VText {
            objectName: "progressText"
            width: parent.width
            text: dialog.model ? dialog.model.progressText : ""
            font: Theme.bodyLarge
            wrapMode: Text.Wrap
        }
        ProgressBar {
            objectName: "progressBar"
            width: parent.width
            indeterminate: !dialog.model || dialog.model.progress < 0
            value: dialog.model && dialog.model.progress >= 0 ? dialog.model.progress : 0
        }
    }
    VText {
        objectName: "failureText"
        visible: dialog.phase === "failed"
        width: dialog.width - 48
        text: dialog.model ? dialog.model.progressText : ""
        font: Theme.bodyLarge
        wrapMode: Text.Wrap
    }
    Flow {
        objectName: "updateButtons"
        visible: dialog.phase !== "verifying" && dialog.phase !== "installing"
        width: dialog.width - 48
        spacing: 8
        layoutDirection: Qt.RightToLeft

        // In this order from the end: the main action last in reading order.
        Button {
            objectName: "installButton"
            visible: dialog.phase === "offer"
            enabled: dialog.model !== null && dialog.model.connected
            text: Texts.table.text("dialogs.appUpdate.install")
            onClicked: dialog.model.install()
        }
        Button {
            objectName: "laterButton"
            visible: dialog.phase === "offer"
            flat: true
            text: Texts.table.text("dialogs.appUpdate.later")
            onClicked: dialog.done("later")
        }
        Button {
            objectName: "skipButton"
            visible: dialog.phase === "offer" && dialog.model !== null && !dialog.model.important
            flat: true
            text: Texts.table.text("dialogs.appUpdate.skip")
            onClicked: dialog.done("skip")
        }
        Button {
            objectName: "cancelButton"
            visible: dialog.phase === "downloading"
            flat: true
            text: Texts.table.text("common.cancel")
            onClicked: dialog.model.cancelDownload()
        }
        Button {
            objectName: "closeButton"
            visible: dialog.phase === "failed"
            flat: true
            text: Texts.table.text("common.close")
            onClicked: dialog.done("later")
        }
        Button {
            objectName: "openAccountButton"
            visible: dialog.phase === "failed" && dialog.model !== null
                     && dialog.model.failureKind === "launch"
            flat: true
            text: Texts.table.text("dialogs.appUpdate.openAccount")
            onClicked: Links.openAccountPage()
        }
    }
}
