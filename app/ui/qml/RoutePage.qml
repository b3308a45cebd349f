import QtQuick
import Vesk.Ui

// The screen of one route, by its name. Screens that later work builds show a placeholder that
// says so.
Item {
    id: host
    property AppRouter router: null
    property string page: ""
    property string pageLocation: ""
    property string pageExtra: ""
    objectName: "page_" + (page === "" ? "empty" : page)

    Loader {
        anchors.fill: parent
        sourceComponent: host.page === "" ? emptyPage : placeholderPage
    }
    Component {
        id: emptyPage
        EmptyPage {}
    }
    Component {
        id: placeholderPage
        PlaceholderPage {
            router: host.router
            routeName: host.page
            location: host.pageLocation
            extra: host.pageExtra
        }
    }
}
