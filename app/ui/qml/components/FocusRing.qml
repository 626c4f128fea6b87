import QtQuick
import Sorvane.App

// The outline a control shows while it has keyboard focus: 2 units of the focus colour,
// 2 units outside the control's edge, following its corners.
Rectangle {
    objectName: "focusRing"
    property bool shown: false
    property real controlRadius: 0

    anchors.fill: parent
    anchors.margins: -2
    radius: controlRadius + 2
    color: Theme.transparent
    border.width: 2
    border.color: Theme.focusRing
    visible: shown
}
