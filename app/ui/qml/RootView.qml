import QtQuick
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
    // The overlays and the controls they use load after the first frame, which shows the boot
    // page only: the first frame does not wait for the controls.
    property bool settled: false
    Connections {
        target: rootView.Window.window
        enabled: !rootView.settled
        function onFrameSwapped() { if (rootView.visible) rootView.settled = true }
    }
    Loader {
        objectName: "dialogLayerLoader"
        anchors.fill: parent
        active: rootView.settled
        source: "DialogLayer.qml"
        onLoaded: item.host = rootView.root.dialogs
    }
    Loader {
        objectName: "toastLayerLoader"
        anchors.fill: parent
        active: rootView.settled
        source: "ToastLayer.qml"
        onLoaded: item.controller = rootView.root.toasts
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
