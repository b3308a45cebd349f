import QtQuick
import Vesk.Ui

// The toast overlay: bottom centre, the window's width less 32 (at most 480), 92 above the
// bottom on a mobile-width window and 24 otherwise. A toast fades in along an ease-out cubic and,
// unless motion is reduced, slides up from 15 % of its height below; a pointer on it pauses it.
Item {
    id: layer
    property ToastController controller: null
    readonly property real toastWidth: UiRules.toastWidth(width)
    readonly property real bottomMargin: UiRules.toastBottomMargin(width)

    Repeater {
        model: layer.controller
        AppToast {
            id: toast
            required property int toastId
            required property string message
            required property string kind
            required property bool leaving
            objectName: "toast"
            property bool entered: false
            readonly property real slide: Theme.reducedMotion ? 0 : height * 0.15
            width: layer.toastWidth
            x: (layer.width - width) / 2
            y: layer.height - layer.bottomMargin - height + (entered && !leaving ? 0 : slide)
            opacity: entered && !leaving ? 1 : 0
            message: toast.message
            kind: toast.kind
            Behavior on opacity {
                NumberAnimation { duration: 250; easing.type: Easing.Bezier; easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1] }
            }
            Behavior on y {
                enabled: !Theme.reducedMotion
                NumberAnimation { duration: 250; easing.type: Easing.Bezier; easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1] }
            }
            Component.onCompleted: entered = true
            onDismissRequested: layer.controller.dismiss(toastId)
            HoverHandler {
                onHoveredChanged: hovered ? layer.controller.pause(toast.toastId)
                                          : layer.controller.resume(toast.toastId)
            }
        }
    }
}
