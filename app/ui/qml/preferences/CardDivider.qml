import QtQuick
import Sorvane.App

// The hairline between two settings of a card, with room above and below it.
Item {
    width: parent ? parent.width : 0
    height: 29
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 1
        color: Theme.border
    }
}
