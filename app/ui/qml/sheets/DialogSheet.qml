import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The dialog bodies in their frames' look, side by side, for the screenshot tour.
PageScaffold {
    id: sheet
    objectName: "dialogSheet"

    Flow {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24
        Repeater {
            model: ["FailureDialog", "MessageDialog", "OptionSheet", "PreferenceValueDialog"]
            Rectangle {
                id: frame
                required property string modelData
                width: Math.min(400, sheet.width - 48)
                height: loader.item ? loader.item.implicitHeight : 0
                radius: 16
                color: Theme.palette.cardBackground
                Loader {
                    id: loader
                    width: frame.width
                    source: "../components/" + frame.modelData + ".qml"
                    onLoaded: {
                        if (frame.modelData === "FailureDialog") {
                            item.title = "Error connecting"
                            item.detail = "The core did not answer in time."
                        } else if (frame.modelData === "MessageDialog") {
                            item.title = "Updated"
                            item.message = "Vesk VPN was updated to 1.6.3."
                        } else if (frame.modelData === "OptionSheet") {
                            item.title = "Theme mode"
                            item.options = [{ value: "system", label: "System default" },
                                            { value: "light", label: "Light mode" },
                                            { value: "dark", label: "Dark mode" }]
                            item.selected = "dark"
                        } else {
                            item.title = "Remote DNS"
                            item.initialValue = "https://dns.example/dns-query"
                        }
                    }
                }
            }
        }
    }
}
