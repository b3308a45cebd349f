import QtQuick
import Vesk.Ui

// The child on cardBackground, clipped to the rounded shape; a 1 px border outline in the light
// theme; when elevated, a soft shadow 6 px down.
Item {
    id: card
    property real radius: 12
    property real insets: 0
    property bool elevated: false
    default property alias content: inner.data
    implicitWidth: inner.childrenRect.width + 2 * insets
    implicitHeight: inner.childrenRect.height + 2 * insets

    // The shadow: two soft layers under the card, offset 6 px down.
    Repeater {
        model: card.elevated ? 3 : 0
        Rectangle {
            required property int index
            x: -(index + 1) * 2
            y: 6 - (index + 1) * 2 + 4
            width: card.width + (index + 1) * 4
            height: card.height + (index + 1) * 4 - 4
            radius: card.radius + (index + 1) * 2
            color: Theme.withAlpha(Theme.palette.shadow, 0.35)
        }
    }
    Rectangle {
        id: surface
        anchors.fill: parent
        radius: card.radius
        color: Theme.palette.cardBackground
        border.width: Theme.dark ? 0 : 1
        border.color: Theme.palette.border
        clip: true

        Item {
            id: inner
            anchors.fill: parent
            anchors.margins: card.insets
        }
    }
}
