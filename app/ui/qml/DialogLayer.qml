import QtQuick
import Vesk.Ui

// The dialogs open on the root navigator, each body in the dialog frame.
Item {
    id: layer
    property DialogHost host: null

    Repeater {
        model: layer.host
        Item {
            id: entry
            required property int dialogId
            required property string body
            required property var bodyProperties
            required property bool nonDismissible
            anchors.fill: parent
            DialogFrame {
                dialogId: entry.dialogId
                nonDismissible: entry.nonDismissible
                host: layer.host
                Loader {
                    id: loader
                    width: parent ? parent.width : 400
                    source: "components/" + entry.body + ".qml"
                    onLoaded: {
                        for (const key in entry.bodyProperties) item[key] = entry.bodyProperties[key]
                        item.done.connect((result) => layer.host.close(entry.dialogId, result))
                        if (item.chosen) item.chosen.connect((value) => layer.host.close(entry.dialogId, value))
                    }
                }
            }
        }
    }
}
