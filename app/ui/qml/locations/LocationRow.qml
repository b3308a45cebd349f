import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vesk.Ui

// One outbound of the locations list: a group's mode icon or the country's badge, the title, the
// latency (a number, "No response", or nothing while untested) and the check mark of the selected
// one. At least 60 high; the whole row is the tap target.
AbstractButton {
    id: row
    property string title: ""
    property string countryCode: ""
    property bool isGroup: false
    property string modeIcon: ""
    property string delayClass: "untested"
    property string delayText: ""
    property string delayLabel: ""
    property bool selected: false
    objectName: "locationRow"
    implicitHeight: Math.max(60, content.implicitHeight + 16)
    leftPadding: 16
    rightPadding: 16
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.checked: selected

    background: Rectangle {
        color: row.down || row.hovered || row.visualFocus ? Theme.palette.highlight : Theme.clear
    }
    contentItem: RowLayout {
        id: content
        spacing: 0
        Icon {
            visible: row.isGroup
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            name: row.modeIcon
            color: Theme.palette.textSecondary
        }
        CountryFlag {
            visible: !row.isGroup
            size: 28
            circle: false
            countryCode: row.countryCode
        }
        VText {
            objectName: "locationTitle"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            text: row.title
            font.family: Theme.fontFamily
            font.pixelSize: 18
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        VText {
            objectName: "locationDelay"
            visible: row.delayClass !== "untested"
            Layout.leftMargin: 12
            text: row.delayText
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.Medium
            color: row.delayClass === "failed" ? Theme.palette.danger : Theme.palette.textSecondary
            Accessible.name: row.delayLabel
        }
        Icon {
            objectName: "locationCheck"
            visible: row.selected
            Layout.leftMargin: 12
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            name: "check"
            color: Theme.palette.accentForeground
        }
    }
}
