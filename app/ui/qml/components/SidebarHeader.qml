import QtQuick
import Vesk.Ui

// The wordmark when expanded; the logo alone (32 x 32, brand) when collapsed.
Item {
    id: header
    property bool expanded: true
    implicitHeight: 40
    implicitWidth: expanded ? mark.implicitWidth : 32

    Wordmark {
        id: mark
        visible: header.expanded
        anchors.verticalCenter: parent.verticalCenter
        logoSize: 32
        firstWordSize: 24
        secondWordSize: 14
        gap: 6
    }
    AssetImage {
        visible: !header.expanded
        anchors.centerIn: parent
        width: 32
        height: 32
        asset: "assets/images/logo.svg"
        tint: Theme.palette.brand
    }
}
