import QtQuick
import QtQuick.Controls
import Vesk.Ui

// A route whose screen is not built yet: its name, clearly marked, and a way back.
PageScaffold {
    id: page
    property AppRouter router: null
    property string routeName: ""
    property string location: ""
    property string extra: ""

    Column {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        PageHeader {
            width: parent.width
            title: page.routeName
            leading: page.router && page.router.canPop() ? backButton : null
        }
        NoticeCard {
            width: Math.min(parent.width, 560)
            tone: "warning"
            message: "Not built yet: the \u201c" + page.routeName + "\u201d screen (" + page.location + ") is a placeholder."
        }
    }
    BackNavButton {
        id: backButton
        router: page.router
        fallbackName: "home"
    }
}
