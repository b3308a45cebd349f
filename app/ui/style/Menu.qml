import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// On cardBackground, radius 12.
T.Menu {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: 4
    margins: 0

    delegate: MenuItem {}
    contentItem: ListView {
        // The menu draws on the window's overlay: it takes the direction of the place it opens
        // from.
        LayoutMirroring.enabled: control.parent ? control.parent.LayoutMirroring.enabled : false
        LayoutMirroring.childrenInherit: true
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight > Window.window.height : false
        clip: true
        currentIndex: control.currentIndex
    }
    background: Rectangle {
        implicitWidth: 200
        radius: 12
        color: Theme.palette.cardBackground
        border.width: Theme.dark ? 0 : 1
        border.color: Theme.palette.border
    }
}
