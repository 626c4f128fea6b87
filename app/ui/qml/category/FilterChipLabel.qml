import QtQuick
import Sorvane.App

// What the age filter's chip shows: a clock, the threshold and a chevron on a capsule,
// in the accent's colours while a threshold is set.
Rectangle {
    id: chip
    property string text
    property bool isActive: false

    implicitWidth: row.implicitWidth + 20
    implicitHeight: 28
    radius: height / 2
    color: isActive ? Theme.accentSoft : Theme.transparent
    border.width: 1
    border.color: isActive ? Theme.accentLine : Theme.borderStrong

    readonly property color foreground: isActive ? Theme.accentText : Theme.textSecondary

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "clock"
            size: 13
            color: chip.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            font.family: Theme.fontFamily
            font.pointSize: Theme.pt(12.5)
            font.weight: chip.isActive ? Font.DemiBold : Font.Medium
            color: chip.foreground
        }
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.down"
            size: 9
            weight: Font.DemiBold
            color: chip.foreground
        }
    }
}
