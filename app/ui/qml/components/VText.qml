import QtQuick
import Vesk.Ui

// Text in a role of the theme: body medium in textPrimary unless told otherwise.
Text {
    color: Theme.palette.textPrimary
    font: Theme.bodyMedium
    linkColor: Theme.palette.accentForeground
}
