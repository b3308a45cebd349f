import QtQuick
import QtQuick.Controls
import Vesk.Ui

// One action of a dialog: a text button, in the danger colour when destructive.
Button {
    id: action
    property bool destructive: false
    flat: true

    contentItem: Text {
        text: action.text
        font: action.font
        color: action.destructive ? Theme.palette.danger : Theme.palette.accentForeground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
