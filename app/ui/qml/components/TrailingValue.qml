import QtQuick
import Vesk.Ui

// The value (16/500, textMuted, at most 180 wide), 4 px, and a chevron toward the line's end.
Row {
    id: trailing
    property alias value: valueText.text
    spacing: 4
    layoutDirection: LayoutMirroring.enabled ? Qt.RightToLeft : Qt.LeftToRight

    VText {
        id: valueText
        width: Math.min(implicitWidth, 180)
        anchors.verticalCenter: parent.verticalCenter
        font: Theme.titleMedium
        color: Theme.palette.textMuted
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignRight
        maximumLineCount: 1
    }
    Icon {
        width: 22
        height: 22
        anchors.verticalCenter: parent.verticalCenter
        name: "chevronEnd"
        color: Theme.palette.textSecondary
        mirrored: trailing.LayoutMirroring.enabled
    }
}
