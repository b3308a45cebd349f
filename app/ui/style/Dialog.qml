import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// On cardBackground with a 16 px radius; title 22/600 in textPrimary, content in textSecondary.
T.Dialog {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth, implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    padding: 24
    topPadding: 16

    background: Rectangle {
        radius: 16
        color: Theme.palette.cardBackground
    }
    header: Text {
        visible: control.title !== ""
        text: control.title
        font: Theme.titleLarge
        color: Theme.palette.textPrimary
        padding: 24
        bottomPadding: 0
        wrapMode: Text.Wrap
    }
    T.Overlay.modal: Rectangle { color: Theme.palette.shadow }
}
