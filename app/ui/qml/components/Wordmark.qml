import QtQuick
import Vesk.Ui

// The logo (tinted brand), the gap, "VESK" (bold, textPrimary), the gap, "VPN" (medium,
// textMuted); letter spacing -2.5 % of each word's size, line height 1.0.
Row {
    id: mark
    property real logoSize: 40
    property real firstWordSize: 30
    property real secondWordSize: 18
    property real gap: 8
    spacing: gap
    LayoutMirroring.enabled: false

    AssetImage {
        width: mark.logoSize
        height: mark.logoSize
        anchors.verticalCenter: parent.verticalCenter
        asset: "assets/images/logo.svg"
        tint: Theme.palette.brand
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: "VESK"
        color: Theme.palette.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: mark.firstWordSize
        font.weight: Font.Bold
        font.letterSpacing: -0.025 * mark.firstWordSize
        lineHeight: 1.0
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: "VPN"
        color: Theme.palette.textMuted
        font.family: Theme.fontFamily
        font.pixelSize: mark.secondWordSize
        font.weight: Font.Medium
        font.letterSpacing: -0.025 * mark.secondWordSize
        lineHeight: 1.0
    }
}
