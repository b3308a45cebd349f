import QtQuick
import Vesk.Ui

// The value (16/500, textMuted, at most 180 wide), 4 px, and a chevron toward the line's end. The
// Row follows the inherited mirroring by itself: the chevron ends up at the line's end both ways.
Row {
    id: trailing
    property alias value: valueText.text
    spacing: 4

    VText {
        id: valueText
        objectName: "trailingValueText"
        width: Math.min(implicitWidth, 180)
        anchors.verticalCenter: parent.verticalCenter
        font: Theme.titleMedium
        color: Theme.palette.textMuted
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignRight
        maximumLineCount: 1
    }
    Icon {
        objectName: "trailingChevron"
        width: 22
        height: 22
        anchors.verticalCenter: parent.verticalCenter
        name: "chevronEnd"
        color: Theme.palette.textSecondary
        mirrored: trailing.LayoutMirroring.enabled
    }
}
