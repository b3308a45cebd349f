import QtQuick
import Vesk.Ui

// The dialogs open on the root navigator, each body in the dialog frame.
Item {
    id: overlayRoot
    property DialogHost host: null

    Repeater {
        model: overlayRoot.host
        Item {
            id: entry
            required property int dialogId
            required property string body
            required property var bodyProperties
            required property bool nonDismissible
            required property int index
            anchors.fill: parent
            DialogFrame {
                dialogId: entry.dialogId
                // A body may hold itself open for a while (an install under way).
                nonDismissible: entry.nonDismissible || (loader.item !== null && loader.item.holdOpen === true)
                host: overlayRoot.host
                topmost: entry.index === overlayRoot.host.count - 1
                Loader {
                    id: loader
                    width: parent ? parent.width : 400
                    source: "components/" + entry.body + ".qml"
                    onLoaded: {
                        for (const key in entry.bodyProperties) item[key] = entry.bodyProperties[key]
                        if (item.done) item.done.connect((result) => overlayRoot.host.close(entry.dialogId, result))
                        if (item.chosen) item.chosen.connect((value) => overlayRoot.host.close(entry.dialogId, value))
                        if (item.resetRequested) item.resetRequested.connect(() => overlayRoot.host.reportAction(entry.dialogId, "reset"))
                        if (item.actionRequested) item.actionRequested.connect((action) => overlayRoot.host.reportAction(entry.dialogId, action))
                    }
                }
            }
        }
    }
}
