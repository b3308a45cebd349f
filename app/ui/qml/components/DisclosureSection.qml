import QtQuick
import Vesk.Ui

// A heading (16/600), 4 px, the body (14/1.4, muted) and 16 px under it.
Column {
    id: section
    property string heading: ""
    property string body: ""
    spacing: 4
    bottomPadding: 16

    VText {
        width: section.width
        text: section.heading
        font.family: Theme.fontFamily
        font.pixelSize: 16
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
    }
    VText {
        width: section.width
        text: section.body
        lineHeight: Theme.relaxedLineHeight
        color: Theme.palette.textMuted
        wrapMode: Text.Wrap
    }
}
