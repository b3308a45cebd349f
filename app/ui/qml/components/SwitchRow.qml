import QtQuick
import QtQuick.Controls
import Vesk.Ui

// A list row whose trailing element is a switch showing `value`. A tap anywhere on the row asks
// for the opposite value, the switch for its new position; the switch then follows `value` again,
// so a change that did not take springs back.
ListRow {
    id: row
    property bool value: false
    signal toggled(bool on)
    tappable: true
    onTapped: row.toggled(!row.value)

    trailing: Switch {
        objectName: "rowSwitch"
        checked: row.value
        onToggled: {
            row.toggled(checked)
            checked = Qt.binding(() => row.value)
        }
    }
}
