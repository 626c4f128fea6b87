import QtQuick
import Sorvane.App

// One bar of the before/after comparison: the free space there was (`base`, a share of the
// width) and, after a 2-unit gap, what the clean added (`gain`).
Item {
    id: bar
    property real base: 0
    property real gain: 0

    implicitHeight: 10
    Accessible.ignored: true

    Rectangle {
        id: baseSegment
        objectName: "baseSegment"
        width: Math.max(4, bar.width * bar.base - (bar.gain > 0 ? 2 : 0))
        height: bar.height
        radius: height / 2
        color: Theme.alpha(Theme.textSecondary, 0.55)
    }
    Rectangle {
        objectName: "gainSegment"
        visible: bar.gain > 0
        x: baseSegment.width + 2
        width: Math.max(6, bar.width * bar.gain)
        height: bar.height
        radius: height / 2
        color: Theme.accent
    }
}
