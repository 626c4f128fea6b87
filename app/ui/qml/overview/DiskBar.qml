import QtQuick
import Sorvane.App

// A volume's bar: `segments` ([{bytes, color}]) laid out left to right, 2 units apart,
// each as wide as its share of the space (at least 4 when it holds any bytes).
Item {
    id: bar
    property var segments: []

    implicitHeight: 6
    Accessible.ignored: true

    readonly property var widths: Bars.diskSegmentWidths(segments.map(s => s.bytes), width)
    readonly property var offsets: {
        let x = 0
        return widths.map(w => {
            const at = x
            x += w + 2
            return at
        })
    }

    Repeater {
        model: bar.segments.length
        // While the number of segments changes, a row may briefly be one the widths
        // have not caught up with.
        Rectangle {
            required property int index
            x: bar.offsets[index] ?? 0
            width: bar.widths[index] ?? 0
            height: bar.height
            radius: bar.height / 3
            color: bar.segments[index].color
        }
    }
}
