import QtQuick
import Vesk.Ui

// Rows in one card, radius 12, with inset dividers in border.
CardSurface {
    id: group
    default property alias rows: column.data
    implicitHeight: column.implicitHeight
    implicitWidth: column.implicitWidth

    DividedColumn {
        id: column
        objectName: "groupedRows"
        width: group.width
        height: implicitHeight
        dividerColor: Theme.palette.border
        mirrored: LayoutMirroring.enabled
    }
}
