import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The VPN disclosure ("vpnDisclosure") or the data disclosure ("dataDisclosure").
Item {
    id: page
    property AppRouter router: null
    property string routeName: ""
    property string location: ""
    property string extra: ""
    readonly property string kind: routeName === "dataDisclosure" ? "data" : "vpn"
    readonly property string prefix: "disclosure." + kind + "."

    DisclosureModel {
        id: disclosure
        kind: page.kind
    }

    DisclosurePage {
        anchors.fill: parent
        title: Texts.table.text(page.prefix + "title")
        sections: page.kind === "vpn"
            ? [{heading: Texts.table.text("disclosure.vpn.whyTitle"),
                body: Texts.table.text("disclosure.vpn.whyBody")},
               {heading: Texts.table.text("disclosure.vpn.dataTitle"),
                body: Texts.table.text("disclosure.vpn.dataBody")},
               {heading: Texts.table.text("disclosure.vpn.trafficTitle"),
                body: Texts.table.text("disclosure.vpn.trafficBody")}]
            : [{heading: Texts.table.text("disclosure.data.accountTitle"),
                body: Texts.table.text("disclosure.data.accountBody")},
               {heading: Texts.table.text("disclosure.data.passwordTitle"),
                body: Texts.table.text("disclosure.data.passwordBody")},
               {heading: Texts.table.text("disclosure.data.useTitle"),
                body: Texts.table.text("disclosure.data.useBody")}]
        consentText: Texts.table.text(page.prefix + "consent")
        onAccepted: disclosure.accept()
        onDeclined: disclosure.decline()
    }
}
