import QtQuick
import QtQuick.Controls
import Vesk.Ui

// Back: closes the page when there is one to return to, else goes to the fallback route.
ToolButton {
    id: back
    property string fallbackName: "home"
    property AppRouter router: null
    objectName: "backButton"
    iconName: "back"
    iconMirrored: LayoutMirroring.enabled
    ToolTip.text: Texts.table.toolkit("back")
    ToolTip.visible: hovered
    onClicked: if (router) router.back(fallbackName)
}
