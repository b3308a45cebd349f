import QtQuick
import QtQuick.Layouts
import Vesk.Ui

// The location card while not connected: the location picked last, or an invitation to pick one.
// A tap opens the locations screen.
CardSurface {
    id: card
    property AppRouter router: null
    property string title: Texts.table.text("pages.proxies.selectLocation")
    property string subtitle: Texts.table.text("pages.proxies.tapToChoose")
    property string countryCode: ""
    objectName: "locationCard"
    radius: 16
    elevated: true
    implicitHeight: 72

    Accessible.role: Accessible.Button
    Accessible.name: subtitle !== "" ? title + ": " + subtitle : title
    Accessible.onPressAction: tap.clicked(null)

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12
        CountryFlag {
            objectName: "locationLeading"
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            size: 32
            countryCode: card.countryCode
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            VText {
                objectName: "locationTitle"
                Layout.fillWidth: true
                text: card.title
                font: Theme.sized(16, 600)
                elide: Text.ElideRight
            }
            VText {
                objectName: "locationSubtitle"
                Layout.fillWidth: true
                visible: card.subtitle !== ""
                text: card.subtitle
                font: Theme.bodySmall
                color: Theme.palette.textMuted
                elide: Text.ElideRight
            }
        }
        Icon {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            name: "chevronEnd"
            mirrored: LayoutMirroring.enabled
            color: Theme.palette.textSecondary
        }
    }
    MouseArea {
        id: tap
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: if (card.router) card.router.goNamed("proxies")
    }
}
