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
    // The screens that stand, by route name; each takes the router, and those that declare them
    // the route's name, location and extra too.
    readonly property var screens: ({
        "home": "pages/HomeScreen.qml",
        "notifications": "pages/NotificationsScreen.qml",
        "proxies": "pages/LocationsPage.qml",
        "settings": "pages/SettingsPage.qml",
        "about": "pages/AboutPage.qml",
        "auth": "pages/WelcomeScreen.qml",
        "login": "pages/SignInScreen.qml",
        "register": "pages/SignUpScreen.qml",
        "verifyEmail": "pages/VerifyEmailScreen.qml",
        "vpnDisclosure": "pages/DisclosureScreen.qml",
        "dataDisclosure": "pages/DisclosureScreen.qml",
        "renew": "pages/RenewalScreen.qml",
        "deleteAccount": "pages/DeleteAccountScreen.qml"
    })
    readonly property string screen: screens[page] !== undefined ? screens[page] : ""
    objectName: "page_" + (page === "" ? "empty" : page)

    EmptyPage {
        anchors.fill: parent
        visible: host.page === ""
    }
    // By file: a screen's controls load when it is first shown.
    Loader {
        anchors.fill: parent
        active: host.page !== ""
        source: host.screen !== "" ? host.screen : "pages/PlaceholderPage.qml"
        onLoaded: {
            item.router = Qt.binding(() => host.router)
            if (!("routeName" in item)) return
            item.routeName = Qt.binding(() => host.page)
            item.location = Qt.binding(() => host.pageLocation)
            item.extra = Qt.binding(() => host.pageExtra)
        }
    }
}
