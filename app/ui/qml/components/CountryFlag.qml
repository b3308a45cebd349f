import QtQuick
import Vesk.Ui

// A country as a badge: its two-letter code, clipped to a circle or to a square with corners of
// 22 % of the size; a globe without a code. The app ships no flag pictures, so the code stands
// in for the flag.
Item {
    id: flag
    property string countryCode: ""
    property real size: 32
    property bool circle: true
    readonly property string code: countryCode.trim().toUpperCase()
    objectName: "countryFlag"
    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    Accessible.role: Accessible.Graphic
    Accessible.name: Texts.table.text("pages.proxies.ipInfo.country")

    Rectangle {
        objectName: "countryFlagBadge"
        anchors.fill: parent
        visible: flag.code !== ""
        radius: flag.circle ? width / 2 : 0.22 * width
        color: Theme.palette.highlight
        border.width: 1
        border.color: Theme.palette.border
        antialiasing: true

        Text {
            objectName: "countryFlagCode"
            anchors.centerIn: parent
            text: flag.code
            color: Theme.palette.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Math.max(8, Math.round(flag.size * 0.36))
            font.weight: Font.Bold
            font.letterSpacing: 0.02 * flag.size
        }
    }
    Icon {
        objectName: "countryFlagGlobe"
        anchors.fill: parent
        visible: flag.code === ""
        name: "globe"
        color: Theme.palette.textSecondary
    }
}
