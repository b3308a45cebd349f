import QtQuick
import QtQuick.Layouts
import Vesk.Ui

// The optional leading element, 8 px, the title (32, bold) taking the free width, and the
// actions 8 px apart.
RowLayout {
    id: header
    property alias title: titleText.text
    property Item leading: null
    default property alias actions: actionRow.data
    spacing: 8

    Item {
        id: leadingSlot
        visible: header.leading !== null
        implicitWidth: header.leading ? header.leading.implicitWidth : 0
        implicitHeight: header.leading ? header.leading.implicitHeight : 0
        Component.onCompleted: if (header.leading) header.leading.parent = leadingSlot
    }
    VText {
        id: titleText
        objectName: "pageTitle"
        Layout.fillWidth: true
        font: Theme.headlineLarge
        elide: Text.ElideRight
    }
    Row {
        id: actionRow
        spacing: 8
    }
}
