import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// A title in the menu bar.
MenuBarItem {
    id: item
    font.pointSize: Theme.pt(13)
    font.family: Theme.fontFamily
    leftPadding: 10
    rightPadding: 10
    contentItem: Text {
        text: item.text
        font: item.font
        color: Theme.textPrimary
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 26
        radius: 5
        color: item.highlighted ? Theme.fill : "transparent"
    }
}
