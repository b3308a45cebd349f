import QtQuick
import Vesk.Ui

// Text in a role of the theme: body medium in textPrimary unless told otherwise; aligned to the
// start of the line (the right for right-to-left text) unless told otherwise.
Text {
    horizontalAlignment: Text.AlignLeft
    color: Theme.palette.textPrimary
    font: Theme.bodyMedium
    linkColor: Theme.palette.accentForeground
}
