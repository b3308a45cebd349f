import QtQuick
import Vesk.Ui

// The wordmark at logo 40, words 30 and 18, gap 8, scaled to the screen's width times the
// factor, never wider than the space it has.
Item {
    id: scaled
    property real widthFactor: 0.8
    property real screenWidth: Window.window ? Window.window.width : 0
    property real availableWidth: parent ? parent.width : 0
    readonly property real targetWidth: UiRules.scaledWordmarkWidth(screenWidth, widthFactor,
                                                                    availableWidth)
    readonly property real factor: mark.implicitWidth > 0 ? targetWidth / mark.implicitWidth : 1
    implicitWidth: targetWidth
    implicitHeight: mark.implicitHeight * factor

    // Measured at the base sizes, drawn at the scaled ones (sharp, not a scaled picture).
    Wordmark {
        id: mark
        visible: false
        logoSize: 40
        firstWordSize: 30
        secondWordSize: 18
        gap: 8
    }
    Wordmark {
        logoSize: 40 * scaled.factor
        firstWordSize: 30 * scaled.factor
        secondWordSize: 18 * scaled.factor
        gap: 8 * scaled.factor
    }
}
