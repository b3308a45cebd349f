import QtQuick
import QtQuick.Controls
import Vesk.Ui

// Start-up stopped at a step it cannot do without: which step, why, and a way out.
Rectangle {
    id: view
    required property StartupErrorView model
    objectName: "startupError"
    color: Theme.palette.background

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        spacing: 16

        Wordmark {
            anchors.horizontalCenter: parent.horizontalCenter
            logoSize: 32
            firstWordSize: 24
            secondWordSize: 14
            gap: 6
        }
        NoticeCard {
            objectName: "startupErrorStep"
            width: parent.width
            tone: "danger"
            // Start-up may stop before the texts load: this line is the one English-only text.
            message: "Vesk VPN could not start: the step \u201c" + view.model.stepName + "\u201d failed."
        }
        VText {
            objectName: "startupErrorText"
            width: parent.width
            text: view.model.errorText
            color: Theme.palette.textSecondary
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "startupErrorQuit"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Texts.table.text("common.quit")
            onClicked: view.model.quit()
        }
    }
}
