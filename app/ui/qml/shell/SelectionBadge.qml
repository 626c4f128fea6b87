import QtQuick
import Sorvane.App

// The number of selected items on a sidebar row.
Rectangle {
    property int count
    implicitWidth: Math.max(18, label.implicitWidth + 10)
    implicitHeight: 16
    radius: height / 2
    color: Theme.accent
    Text {
        id: label
        anchors.centerIn: parent
        text: parent.count
        font.pointSize: Theme.pt(10.5)
        font.weight: Font.Bold
        color: Theme.textOnAccent
    }
}
