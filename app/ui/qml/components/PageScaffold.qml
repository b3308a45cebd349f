import QtQuick
import Vesk.Ui

// A page on pageBackground; its body fills it.
Rectangle {
    id: scaffold
    default property alias body: content.data
    color: Theme.palette.pageBackground

    Item {
        id: content
        anchors.fill: parent
    }
}
