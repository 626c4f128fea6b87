import QtQuick
import Sorvane.App

// The clean's progress as a column of sediment draining away: fixed bands at the bottom
// and an accent fill that sinks as `drained` goes from 0 to 1. Decoration only.
Rectangle {
    id: column
    property real drained: 0
    property bool showsLabel: true
    readonly property real fraction: Math.max(0, Math.min(1, drained))
    property real shown: fraction
    Behavior on shown {
        enabled: !Motion.reduced
        NumberAnimation { duration: 600; easing.type: Easing.InOutQuad }
    }

    implicitWidth: 98
    implicitHeight: 150
    radius: 10
    color: Theme.sediment
    border.width: 1
    border.color: Theme.border
    Accessible.ignored: true

    Item {
        id: inside
        anchors { fill: parent; margins: 6 }
        clip: true

        Column {
            id: bands
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            spacing: 0
            Rectangle { width: parent.width; height: 8; radius: 3; color: Theme.diskUsed }
            Rectangle { width: parent.width; height: 8; color: Theme.diskFreeable }
            Rectangle { width: parent.width; height: 10; radius: 3; color: Theme.sand }
        }

        Rectangle {
            objectName: "sedimentFill"
            anchors { left: parent.left; right: parent.right; bottom: bands.top }
            height: (1 - column.shown) * (inside.height - bands.height)
            radius: 4
            color: Theme.alpha(Theme.accent, 0.8)
            border.width: 1
            border.color: Theme.alpha(Theme.accent, column.shown * 0.65 + 0.35)
        }

        Text {
            objectName: "sedimentLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            y: (inside.height - bands.height - height) / 2
            text: "freed"
            opacity: column.showsLabel && column.fraction >= 0.999 ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 300 } }
            font.family: Theme.monoFamily
            font.pointSize: Theme.pt(11)
            font.weight: Font.DemiBold
            color: Theme.accentText
        }
    }
}
