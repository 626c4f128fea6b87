import QtQuick
import QtQuick.Shapes
import Sorvane.App

// A popover's card: rounded corners and, on its top edge at `arrowX`, an arrow pointing up
// at what it belongs to. The card starts `arrowHeight` below the top.
Shape {
    id: shape
    property real arrowX: width / 2
    property real arrowHeight: 7
    property real radius: 10

    // Half a unit in, so the 1-unit outline lies inside the edge.
    readonly property real l: 0.5
    readonly property real t: arrowHeight + 0.5
    readonly property real r: width - 0.5
    readonly property real b: height - 0.5
    readonly property real tip: Math.max(l + radius + arrowHeight,
                                         Math.min(r - radius - arrowHeight, arrowX))

    ShapePath {
        strokeColor: Theme.borderStrong
        strokeWidth: 1
        fillColor: Theme.card
        joinStyle: ShapePath.RoundJoin
        startX: shape.l + shape.radius
        startY: shape.t
        PathLine { x: shape.tip - shape.arrowHeight; y: shape.t }
        PathLine { x: shape.tip; y: 0.5 }
        PathLine { x: shape.tip + shape.arrowHeight; y: shape.t }
        PathLine { x: shape.r - shape.radius; y: shape.t }
        PathArc { x: shape.r; y: shape.t + shape.radius; radiusX: shape.radius; radiusY: shape.radius }
        PathLine { x: shape.r; y: shape.b - shape.radius }
        PathArc { x: shape.r - shape.radius; y: shape.b; radiusX: shape.radius; radiusY: shape.radius }
        PathLine { x: shape.l + shape.radius; y: shape.b }
        PathArc { x: shape.l; y: shape.b - shape.radius; radiusX: shape.radius; radiusY: shape.radius }
        PathLine { x: shape.l; y: shape.t + shape.radius }
        PathArc { x: shape.l + shape.radius; y: shape.t; radiusX: shape.radius; radiusY: shape.radius }
    }
}
