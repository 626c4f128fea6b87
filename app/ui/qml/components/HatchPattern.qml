import QtQuick
import QtQuick.Shapes
import Sorvane.App

// Diagonal lines rising to the right, 4 units apart, over the whole frame: the mark of
// data without an activity date. The lines are made only while the pattern shows: most
// rows that carry one never show it.
Item {
    id: hatch
    clip: true
    Accessible.ignored: true

    Loader {
        anchors.fill: parent
        active: hatch.visible && hatch.width > 0 && hatch.height > 0
        sourceComponent: Shape {
            id: shape
            // One line from (x, h) to (x + h, 0) for x = -h, -h + 4, … while x < w.
            readonly property var lines: {
                const result = []
                for (let x = -height; x < width; x += 4)
                    result.push([Qt.point(x, height), Qt.point(x + height, 0)])
                return result
            }
            ShapePath {
                strokeColor: Theme.outline
                strokeWidth: 1.5
                fillColor: Theme.transparent
                capStyle: ShapePath.FlatCap
                PathMultiline { paths: shape.lines }
            }
        }
    }
}
