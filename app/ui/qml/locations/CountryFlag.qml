import QtQuick
import Vesk.Ui

// A country's badge: its two-letter code on a disc (or a rounded square), a globe without a code.
// The country's flag pictures take its place once the app has a set of them.
Item {
    id: flag
    property string countryCode: ""
    property real size: 28
    property bool circle: true
    implicitWidth: size
    implicitHeight: size
    Accessible.name: Texts.table.text("pages.proxies.ipInfo.country")

    Rectangle {
        objectName: "countryBadge"
        visible: flag.countryCode !== ""
        anchors.fill: parent
        radius: flag.circle ? width / 2 : width * 0.22
        color: Theme.palette.highlight
        border.width: 1
        border.color: Theme.palette.border
        VText {
            anchors.centerIn: parent
            text: flag.countryCode.toUpperCase()
            font.family: Theme.fontFamily
            font.pixelSize: Math.round(flag.size * 0.38)
            font.weight: Font.DemiBold
            color: Theme.palette.textPrimary
        }
    }
    Icon {
        visible: flag.countryCode === ""
        anchors.fill: parent
        name: "language"
        color: Theme.palette.textSecondary
    }
}
