import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The how-to-fix dialog of the IP-routing warning: the steps, the command in a fixed-width font
// with its copy button (the command is only copied, never run), the closing paragraph and Close.
// Texts naming the adapter are plain text: an adapter's name is shown as it is.
Column {
    id: dialog
    property string title: ""
    property string intro: ""
    property string stepSharing: ""
    property string stepIncoming: ""
    property string commandIntro: ""
    property string command: ""
    property string copyLabel: ""
    property string footer: ""
    property string closeLabel: ""
    signal done(var result)
    signal actionRequested(string action)
    padding: 24
    spacing: 12
    width: parent ? parent.width : 400

    VText {
        objectName: "routingFixTitle"
        width: dialog.width - 48
        text: dialog.title
        textFormat: Text.PlainText
        font: Theme.titleLarge
        wrapMode: Text.Wrap
    }
    VText {
        objectName: "routingFixIntro"
        width: dialog.width - 48
        text: dialog.intro
        textFormat: Text.PlainText
        color: Theme.palette.textSecondary
        wrapMode: Text.Wrap
    }
    Repeater {
        model: [
            { number: "1.", text: dialog.stepSharing, name: "routingFixStepSharing" },
            { number: "2.", text: dialog.stepIncoming, name: "routingFixStepIncoming" },
            { number: "3.", text: dialog.commandIntro, name: "routingFixCommandIntro" }
        ]
        Row {
            required property var modelData
            width: dialog.width - 48
            spacing: 8
            VText {
                id: number
                text: modelData.number
                color: Theme.palette.textSecondary
            }
            VText {
                objectName: modelData.name
                width: parent.width - number.width - 8
                text: modelData.text
                textFormat: Text.PlainText
                color: Theme.palette.textSecondary
                wrapMode: Text.Wrap
            }
        }
    }
    Rectangle {
        objectName: "routingFixCommandBox"
        width: dialog.width - 48
        height: Math.max(commandText.implicitHeight + 16, 44)
        radius: 8
        color: Theme.palette.pageBackground
        border.width: 1
        border.color: Theme.palette.border
        // A command reads left to right in every language: the box keeps that order.
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        TextEdit {
            id: commandText
            objectName: "routingFixCommand"
            anchors.left: parent.left
            anchors.right: copyButton.left
            anchors.leftMargin: 12
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.command
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            font: Theme.monospace(13)
            color: Theme.palette.textPrimary
            selectionColor: Theme.withAlpha(Theme.palette.accentForeground, 0.3)
            selectedTextColor: Theme.palette.textPrimary
            horizontalAlignment: TextEdit.AlignLeft
        }
        ToolButton {
            id: copyButton
            objectName: "routingFixCopy"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 36
            implicitHeight: 36
            padding: 9
            icon.width: 18
            icon.height: 18
            iconName: "copy"
            iconColor: Theme.palette.textSecondary
            ToolTip.text: dialog.copyLabel
            ToolTip.visible: hovered
            Accessible.name: dialog.copyLabel
            onClicked: dialog.actionRequested("copy")
        }
    }
    VText {
        objectName: "routingFixFooter"
        width: dialog.width - 48
        text: dialog.footer
        textFormat: Text.PlainText
        color: Theme.palette.textSecondary
        wrapMode: Text.Wrap
    }
    Row {
        width: dialog.width - 48
        layoutDirection: Qt.RightToLeft
        DialogAction {
            objectName: "routingFixClose"
            text: dialog.closeLabel
            onClicked: dialog.done(undefined)
        }
    }
}
