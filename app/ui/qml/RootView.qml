import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The whole interface: the router's root stack (the shell or a top-level page on top), the
// dialogs on the root navigator, and the toasts above everything.
Rectangle {
    id: rootView
    required property AppRoot root
    objectName: "rootView"
    color: Theme.palette.background

    LayoutMirroring.enabled: root.rightToLeft
    LayoutMirroring.childrenInherit: true

    Repeater {
        model: rootView.root.router.rootStack
        PageHost {
            required property string routeName
            required property string location
            required property string extra
            required property bool isTop
            width: rootView.width
            height: rootView.height
            visible: isTop
            router: rootView.root.router
            page: routeName
            pageLocation: location
            pageExtra: extra
        }
    }
    DialogLayer {
        anchors.fill: parent
        host: rootView.root.dialogs
    }
    ToastLayer {
        anchors.fill: parent
        controller: rootView.root.toasts
    }
    // The app-wide shortcut layer: Select activates the focused control, as the controls do.
    Shortcut {
        sequence: "Select"
        context: Qt.ApplicationShortcut
        onActivated: {
            const item = rootView.Window.activeFocusItem
            if (item && item.clicked) item.clicked()
        }
    }
}
