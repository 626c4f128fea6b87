import QtQuick
import Sorvane.App

// Why the undated items are listed at all.
Rectangle {
    objectName: "noActivityFooter"
    implicitHeight: label.implicitHeight + 24
    radius: 9
    color: Theme.transparent
    border.width: 1
    border.color: Theme.borderStrong
    Text {
        id: label
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
        text: "These items have no reliable last-used date, so the filter can’t judge them. They’re listed so nothing hides."
        wrapMode: Text.Wrap
        font.pointSize: Theme.pt(12)
        color: Theme.textSecondary
    }
}
