import QtQuick
import QtQuick.Controls
import Vesk.Ui

// While checking, a busy message alone; otherwise "Check again" and, when asked, the result in
// the danger colour 8 px below.
Column {
    id: block
    property bool checking: false
    property bool showResult: false
    property string resultText: ""
    signal checkRequested()
    spacing: 8

    BusyMessage {
        visible: block.checking
        width: block.width
        message: Texts.table.text("auth.renew.checking")
    }
    OutlinedButton {
        objectName: "checkAgain"
        visible: !block.checking
        width: block.width
        iconName: "refresh"
        text: Texts.table.text("auth.renew.checkAgain")
        onClicked: block.checkRequested()
    }
    VText {
        objectName: "checkResult"
        visible: !block.checking && block.showResult
        width: block.width
        text: block.resultText
        lineHeight: Theme.relaxedLineHeight
        color: Theme.palette.danger
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
