import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

T.Label {
    color: Theme.palette.textPrimary
    linkColor: Theme.palette.accentForeground
    font: Theme.bodyMedium
}
