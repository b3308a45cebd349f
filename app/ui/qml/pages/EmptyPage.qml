import QtQuick
import Vesk.Ui

// The boot and error page: the canvas colour and nothing on it.
Rectangle {
    objectName: "emptyPage"
    color: Theme.palette.background
}
