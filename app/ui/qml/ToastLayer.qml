import QtQuick
import Vesk.Ui

// The toast overlay: bottom centre, the window's width less 32 (at most 480), 92 above the
// bottom on a mobile-width window and 24 otherwise. A toast fades in along an ease-out cubic and,
// unless motion is reduced, slides up from 15 % of its height below; a pointer on it pauses it.
Item {
    id: overlayRoot
    property ToastController controller: null
    readonly property real toastWidth: UiRules.toastWidth(width)
    readonly property real bottomMargin: UiRules.toastBottomMargin(width)

    Repeater {
        model: overlayRoot.controller
        Item {
            id: entry
            required property int toastId
            required property string message
            required property string kind
            required property bool leaving
            property bool entered: false
            anchors.fill: parent
            Component.onCompleted: entered = true

            AppToast {
                id: toast
                objectName: "toast"
                readonly property bool shown: entry.entered && !entry.leaving
                readonly property real slide: Theme.reducedMotion ? 0 : height * 0.15
                width: overlayRoot.toastWidth
                x: (overlayRoot.width - width) / 2
                y: overlayRoot.height - overlayRoot.bottomMargin - height + (shown ? 0 : slide)
                opacity: shown ? 1 : 0
                message: entry.message
                kind: entry.kind
                Behavior on opacity {
                    NumberAnimation { duration: 250; easing.type: Easing.Bezier; easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1] }
                }
                Behavior on y {
                    enabled: !Theme.reducedMotion
                    NumberAnimation { duration: 250; easing.type: Easing.Bezier; easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1] }
                }
                onDismissRequested: overlayRoot.controller.dismiss(entry.toastId)
                HoverHandler {
                    onHoveredChanged: hovered ? overlayRoot.controller.pause(entry.toastId)
                                              : overlayRoot.controller.resume(entry.toastId)
                }
            }
        }
    }
}
