import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk.Ui

// An option: its label (16/500) and, when selected, a check mark in accentForeground.
AbstractButton {
    id: option
    property string label: ""
    property bool selected: false
    implicitHeight: 48
    leftPadding: 24
    rightPadding: 24
    hoverEnabled: true

    // Inset and rounded, so the highlight keeps clear of the dialog's rounded corners.
    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            radius: 8
            color: option.selected || option.down || option.hovered ? Theme.palette.highlight
                                                                    : Theme.clear
        }
    }
    contentItem: RowLayout {
        spacing: 12
        VText {
            Layout.fillWidth: true
            text: option.label
            font: Theme.titleMedium
            elide: Text.ElideRight
        }
        Icon {
            visible: option.selected
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            name: "check"
            color: Theme.palette.accentForeground
        }
    }
}
