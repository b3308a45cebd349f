import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// Filled with cardBackground; a 12 px rounded outline: border at rest, 1.5 px accentForeground
// when focused, danger in error; the label above follows the same state colour.
T.TextField {
    id: control

    property bool error: false
    property string supportingText: ""
    property string errorText: ""
    readonly property color stateColor: error ? Theme.palette.danger
        : !enabled ? Theme.palette.textMuted
        : activeFocus ? Theme.palette.accentForeground
        : Theme.palette.textSecondary
    readonly property color outlineColor: error ? Theme.palette.danger
        : activeFocus ? Theme.palette.accentForeground
        : Theme.palette.border
    readonly property real outlineWidth: activeFocus ? 1.5 : 1

    implicitWidth: Math.max(200, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(48, contentHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 16
    topPadding: 12
    bottomPadding: 12
    font: Theme.bodyLarge
    color: Theme.palette.textPrimary
    placeholderTextColor: Theme.palette.textMuted
    selectionColor: Theme.withAlpha(Theme.palette.accent, 0.3)
    selectedTextColor: Theme.palette.textPrimary
    verticalAlignment: TextInput.AlignVCenter

    // The hint while the field is empty (16/400, textMuted).
    Text {
        objectName: "fieldHint"
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height - control.topPadding - control.bottomPadding
        visible: control.length === 0 && !control.preeditText
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: control.horizontalAlignment
        elide: Text.ElideRight
    }

    cursorDelegate: Rectangle {
        width: 2
        color: Theme.palette.accentForeground
        visible: control.activeFocus && control.cursorVisible
    }

    background: Rectangle {
        objectName: "fieldOutline"
        implicitHeight: 48
        radius: 12
        color: control.enabled ? Theme.palette.cardBackground
                               : Theme.withAlpha(Theme.palette.cardBackground, 0.5)
        border.width: control.outlineWidth
        border.color: control.enabled ? control.outlineColor
                                      : Theme.withAlpha(Theme.palette.border, 0.5)
    }
}
