import QtQuick
import QtQuick.Controls
import Vesk.Ui

// A text field whose writing direction follows its content: right to left when most of its
// words are; the surrounding direction while it is empty.
TextField {
    id: field
    property string hint: ""
    readonly property int contentDirection: UiRules.textDirection(text)
    placeholderText: hint
    LayoutMirroring.enabled: contentDirection === -1 ? (parent ? parent.LayoutMirroring.enabled : false)
                                                     : contentDirection === 1
    horizontalAlignment: contentDirection === 1 ? TextInput.AlignRight
                       : contentDirection === 0 ? TextInput.AlignLeft : TextInput.AlignLeft
}
