import QtQuick
import Sorvane.App

// A finding's kind ("worktree", "node_modules") in a small neutral chip.
Rectangle {
    id: chip
    property string text

    implicitWidth: label.implicitWidth + 12
    implicitHeight: 19
    radius: 5
    color: Theme.fill
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        maximumLineCount: 1
        font.family: Theme.monoFamily
        font.pointSize: Theme.pt(11)
        color: Theme.textSecondary
    }
}
