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
    // The screens that stand, by route name; each takes the same four properties as the
    // placeholder.
    readonly property var screens: ({
        "auth": "pages/WelcomeScreen.qml",
        "login": "pages/SignInScreen.qml",
        "register": "pages/SignUpScreen.qml",
        "verifyEmail": "pages/VerifyEmailScreen.qml",
        "vpnDisclosure": "pages/DisclosureScreen.qml",
        "dataDisclosure": "pages/DisclosureScreen.qml",
        "renew": "pages/RenewalScreen.qml",
        "deleteAccount": "pages/DeleteAccountScreen.qml",
    })

    EmptyPage {
        anchors.fill: parent
        visible: host.page === ""
    }
    // By file: a screen's controls load when it is first shown.
    Loader {
        anchors.fill: parent
        active: host.page !== ""
        source: host.screens[host.page] || "pages/PlaceholderPage.qml"
        onLoaded: {
            item.router = Qt.binding(() => host.router)
            item.routeName = Qt.binding(() => host.page)
            item.location = Qt.binding(() => host.pageLocation)
            item.extra = Qt.binding(() => host.pageExtra)
        }
    }
}
