import QtQuick
import QtQuick.Controls
import Vesk.Ui

// A busy ring (24, stroke 2), the message (14/1.4) 16 px below and the detail (12) 4 px below.
Column {
    id: busy
    property string message: ""
    property string detail: ""
    topPadding: 32
    bottomPadding: 32
    spacing: 0

    BusyIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        running: busy.visible
    }
    Item { width: 1; height: busy.message !== "" ? 16 : 0 }
    VText {
        visible: busy.message !== ""
        width: busy.width
        text: busy.message
        font: Theme.bodyMedium
        lineHeight: Theme.relaxedLineHeight
        color: Theme.palette.textSecondary
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    Item { width: 1; height: busy.detail !== "" ? 4 : 0 }
    VText {
        visible: busy.detail !== ""
        width: busy.width
        text: busy.detail
        font: Theme.bodySmall
        color: Theme.palette.textSecondary
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
