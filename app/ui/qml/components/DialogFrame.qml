import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The frame around every dialog body: at most 400 wide, its content scrolling when taller than
// the window leaves; a click outside closes it unless it is non-dismissible.
Popup {
    id: frame
    property int dialogId: 0
    property bool nonDismissible: false
    property DialogHost host: null
    // Only the dialog on top answers Escape.
    property bool topmost: true
    default property alias body: content.data
    readonly property real maxHeight: parent ? parent.height - 48 : 600

    objectName: "dialogFrame" + dialogId
    modal: true
    visible: true
    closePolicy: nonDismissible ? Popup.NoAutoClose : Popup.CloseOnPressOutside | Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(UiRules.dialogMaxWidth(), parent ? parent.width - 48 : UiRules.dialogMaxWidth())
    height: Math.min(content.childrenRect.height, maxHeight)
    padding: 0
    clip: true

    enter: Transition {
        NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: Theme.reducedMotion ? 0 : 100 }
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.reducedMotion ? 0 : 100 }
    }
    background: Rectangle {
        radius: 16
        color: Theme.palette.cardBackground
    }
    Overlay.modal: Rectangle {
        objectName: "dialogBarrier"
        color: Theme.palette.shadow
    }
    // Closed from outside (a click on the barrier, Escape): the dialog ends without a result.
    onClosed: if (host) host.close(dialogId)
    // Escape without taking the keyboard from the dialog's own fields.
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: frame.topmost && !frame.nonDismissible
        onActivated: frame.close()
    }
    contentItem: Flickable {
        objectName: "dialogScroll"
        // The popup draws on the window's overlay, outside the root view: it takes the
        // direction of the place it opens from.
        LayoutMirroring.enabled: frame.parent ? frame.parent.LayoutMirroring.enabled : false
        LayoutMirroring.childrenInherit: true
        contentHeight: content.childrenRect.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Item {
            id: content
            width: frame.width
            height: childrenRect.height
        }
    }
}
