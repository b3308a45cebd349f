import QtQuick
import Vesk.Ui

// One page of the root stack: the home shell, or the screen of a top-level route.
Item {
    id: host
    property AppRouter router: null
    property string page: ""
    property string pageLocation: ""
    property string pageExtra: ""

    // By file, so that a page's controls load when the page is first shown.
    Loader {
        anchors.fill: parent
        source: host.page === "shell" ? "ShellView.qml" : "RoutePage.qml"
        onLoaded: {
            item.router = Qt.binding(() => host.router)
            if (host.page === "shell") return
            item.page = Qt.binding(() => host.page)
            item.pageLocation = Qt.binding(() => host.pageLocation)
            item.pageExtra = Qt.binding(() => host.pageExtra)
        }
    }
}
