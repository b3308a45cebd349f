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
    // A direction of its own overrides the surrounding one; an empty field follows it.
    LayoutMirroring.enabled: contentDirection === -1 && parent ? parent.LayoutMirroring.enabled
                                                               : false
    horizontalAlignment: contentDirection === 1 ? TextInput.AlignRight : TextInput.AlignLeft
}
