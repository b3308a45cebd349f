import QtQuick
import Vesk.Ui

// One page of the root stack: the home shell, or the screen of a top-level route.
Item {
    id: host
    property AppRouter router: null
    property string page: ""
    property string pageLocation: ""
    property string pageExtra: ""

    Loader {
        anchors.fill: parent
        sourceComponent: host.page === "shell" ? shellPage : routePage
    }
    Component {
        id: shellPage
        ShellView { router: host.router }
    }
    Component {
        id: routePage
        RoutePage {
            router: host.router
            page: host.page
            pageLocation: host.pageLocation
            pageExtra: host.pageExtra
        }
    }
}
