import QtQuick
import QtQuick.Shapes
import Sorvane.App

// A dashed rounded outline drawn inside the edge of its parent. `dash` and `gap` are in
// units, like the line's width.
Shape {
    id: outline
    property color color: Theme.borderStrong
    property real lineWidth: 1
    property real radius: 0
    property real dash: 3
    property real gap: 2

    anchors.fill: parent

    // The path runs along the middle of the line, half a line inside the edge.
    readonly property real inset: lineWidth / 2
    readonly property real x0: inset
    readonly property real y0: inset
    readonly property real x1: width - inset
    readonly property real y1: height - inset
    readonly property real r: Math.max(0, Math.min(radius - inset, (x1 - x0) / 2,
                                                   (y1 - y0) / 2))

    ShapePath {
        strokeColor: outline.color
        strokeWidth: outline.lineWidth
        fillColor: Theme.transparent
        strokeStyle: ShapePath.DashLine
        dashPattern: [outline.dash / outline.lineWidth, outline.gap / outline.lineWidth]
        capStyle: ShapePath.FlatCap
        startX: outline.x0 + outline.r
        startY: outline.y0
        PathLine { x: outline.x1 - outline.r; y: outline.y0 }
        PathArc {
            x: outline.x1; y: outline.y0 + outline.r
            radiusX: outline.r; radiusY: outline.r
        }
        PathLine { x: outline.x1; y: outline.y1 - outline.r }
        PathArc {
            x: outline.x1 - outline.r; y: outline.y1
            radiusX: outline.r; radiusY: outline.r
        }
        PathLine { x: outline.x0 + outline.r; y: outline.y1 }
        PathArc {
            x: outline.x0; y: outline.y1 - outline.r
            radiusX: outline.r; radiusY: outline.r
        }
        PathLine { x: outline.x0; y: outline.y0 + outline.r }
        PathArc {
            x: outline.x0 + outline.r; y: outline.y0
            radiusX: outline.r; radiusY: outline.r
        }
    }
}
