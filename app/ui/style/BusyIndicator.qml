import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// A small accent ring, turning unless motion is reduced (then a still three-quarter arc).
T.BusyIndicator {
    id: control

    property real strokeWidth: 2
    implicitWidth: 24
    implicitHeight: 24

    contentItem: Item {
        Canvas {
            id: arc
            anchors.fill: parent
            property color stroke: Theme.palette.accent
            onStrokeChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.lineWidth = control.strokeWidth
                ctx.lineCap = "round"
                ctx.strokeStyle = stroke
                const r = Math.min(width, height) / 2 - control.strokeWidth
                ctx.beginPath()
                ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5)
                ctx.stroke()
            }
            RotationAnimator on rotation {
                running: control.running && control.visible && !Theme.reducedMotion
                from: 0
                to: 360
                duration: 900
                loops: Animation.Infinite
            }
        }
    }
}
