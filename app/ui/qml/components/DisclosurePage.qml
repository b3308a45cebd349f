import QtQuick
import QtQuick.Controls
import Vesk.Ui

// A disclosure: the account layout at 0.55, its sections, the consent and the two legal links;
// the footer holds accept and decline. Going back does not leave it.
AuthPageLayout {
    id: page
    // Each section: {heading, body}.
    property var sections: []
    property string consentText: ""
    property string acceptLabel: Texts.table.text("disclosure.agree")
    property string declineLabel: Texts.table.text("disclosure.decline")
    property string privacyLabel: Texts.table.text("disclosure.privacyPolicy")
    property string termsLabel: Texts.table.text("disclosure.terms")
    signal accepted()
    signal declined()
    wordmarkWidthFactor: 0.55
    mayLeave: false

    Repeater {
        model: page.sections
        DisclosureSection {
            required property var modelData
            width: parent ? parent.width : 0
            heading: modelData.heading
            body: modelData.body
        }
    }
    VText {
        width: parent ? parent.width : 0
        text: page.consentText
        font: Theme.bodySmall
        color: Theme.palette.textSecondary
        wrapMode: Text.Wrap
    }
    Flow {
        width: parent ? parent.width : 0
        spacing: 8
        Button {
            flat: true
            text: page.privacyLabel
            onClicked: Links.openPrivacyPolicy()
        }
        Button {
            flat: true
            text: page.termsLabel
            onClicked: Links.openTermsPage()
        }
    }
    footer: Column {
        spacing: 4
        Button {
            objectName: "disclosureAccept"
            width: parent.width
            text: page.acceptLabel
            onClicked: page.accepted()
        }
        Button {
            objectName: "disclosureDecline"
            width: parent.width
            flat: true
            text: page.declineLabel
            onClicked: page.declined()
        }
    }
}
