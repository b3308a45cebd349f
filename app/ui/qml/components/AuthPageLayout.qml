import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The account pages' layout: a column at most 480 wide, centred, placed at 40 % of the free
// height: the scaled wordmark, 32 px, the title (22/600) and 16 px, then the body; margins 24 at
// the sides, 56 on top, 24 below (16 with a footer). It scrolls when taller than the window; the
// footer stays under it; the leading element floats 24 px from the start and 8 px from the top.
Rectangle {
    id: layout
    property Item leading: null
    property real wordmarkWidthFactor: 0.8
    property string title: ""
    default property alias body: bodyColumn.data
    property Item footer: null
    property bool mayLeave: true
    readonly property real columnWidth: Math.min(width, UiRules.authColumnMaxWidth())
    readonly property real contentHeight: column.implicitHeight
    readonly property real columnTop: UiRules.authColumnTop(scroller.height, column.implicitHeight)
    color: Theme.palette.background

    Flickable {
        id: scroller
        objectName: "authScroll"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: footerSlot.top
        contentHeight: Math.max(height, column.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            objectName: "authColumn"
            x: (layout.width - width) / 2
            y: layout.columnTop
            width: layout.columnWidth
            topPadding: 56
            bottomPadding: layout.footer ? 16 : 24
            leftPadding: 24
            rightPadding: 24

            ScaledWordmark {
                objectName: "authWordmark"
                anchors.horizontalCenter: parent.horizontalCenter
                widthFactor: layout.wordmarkWidthFactor
                availableWidth: column.width - 48
            }
            Item { width: 1; height: 32 }
            VText {
                objectName: "authTitle"
                visible: layout.title !== ""
                width: column.width - 48
                text: layout.title
                font: Theme.titleLarge
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: layout.title !== "" ? 16 : 0 }
            Column {
                id: bodyColumn
                objectName: "authBody"
                width: column.width - 48
                spacing: 16
            }
        }
    }
    Item {
        id: footerSlot
        objectName: "authFooter"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: layout.footer ? 24 : 0
        anchors.horizontalCenter: parent.horizontalCenter
        width: layout.columnWidth - 48
        height: layout.footer ? layout.footer.implicitHeight : 0
    }
    Item {
        id: leadingSlot
        x: LayoutMirroring.enabled ? layout.width - 24 - width : 24
        y: 8
        width: layout.leading ? layout.leading.implicitWidth : 0
        height: layout.leading ? layout.leading.implicitHeight : 0
    }
    Component.onCompleted: {
        if (leading) leading.parent = leadingSlot
        if (footer) {
            footer.parent = footerSlot
            footer.width = Qt.binding(() => footerSlot.width)
        }
    }
}
