import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The hint to renew on the web site and the full-width button that opens the renewal page.
Column {
    id: block
    property string renewUrl: ""
    spacing: 16

    VText {
        width: block.width
        text: Texts.table.text("auth.renew.renewHintWeb")
        lineHeight: Theme.relaxedLineHeight
        color: Theme.palette.textMuted
        wrapMode: Text.Wrap
    }
    Button {
        width: block.width
        iconName: "openInBrowser"
        text: Texts.table.text("auth.renew.renewOnWebsite")
        onClicked: Links.openRenewalPage(block.renewUrl)
    }
}
