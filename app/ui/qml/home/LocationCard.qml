import QtQuick
import QtQuick.Layouts
import Vesk.Ui

// The location card under the orb: while connected, the location in use with its flag and
// latency; otherwise the placeholder. A tap opens the locations screen.
Item {
    id: card
    property AppRouter router: null
    objectName: "locationCardSlot"
    implicitHeight: 72

    LocationCardModel { id: cardModel }

    LocationPlaceholderCard {
        anchors.fill: parent
        visible: !cardModel.live
        router: card.router
        title: cardModel.title
        subtitle: cardModel.subtitle
        countryCode: cardModel.countryCode
    }

    CardSurface {
        id: live
        objectName: "activeLocationCard"
        anchors.fill: parent
        visible: cardModel.live
        radius: 16
        elevated: true

        Accessible.role: Accessible.Button
        Accessible.name: cardModel.accessibleName
        Accessible.onPressAction: tap.clicked(null)

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 12
            CountryFlag {
                objectName: "activeLocationFlag"
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                size: 32
                countryCode: cardModel.countryCode
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                VText {
                    objectName: "activeLocationTitle"
                    Layout.fillWidth: true
                    text: cardModel.title
                    font: Theme.sized(16, 600)
                    elide: Text.ElideRight
                    Accessible.name: Texts.table.text("pages.proxies.activeProxy")
                }
                VText {
                    objectName: "activeLocationSubtitle"
                    Layout.fillWidth: true
                    visible: cardModel.subtitle !== ""
                    text: cardModel.subtitle
                    font: Theme.bodySmall
                    color: Theme.palette.textMuted
                    elide: Text.ElideRight
                }
            }
            Text {
                objectName: "latencyText"
                text: cardModel.latencyText
                color: cardModel.latencyColorRole !== "" ? Theme.palette[cardModel.latencyColorRole]
                                                         : Theme.palette.textMuted
                font: Theme.sized(16, 500)
                Accessible.name: cardModel.latencyLabel
            }
            Icon {
                Layout.leftMargin: -4
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                name: "chevronEnd"
                mirrored: card.LayoutMirroring.enabled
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
}
