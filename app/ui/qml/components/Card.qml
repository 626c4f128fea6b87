import QtQuick
import Sorvane.App

// A white (or dark) card: its content at the top leading corner, padded 22 points.
Rectangle {
    id: card
    default property alias content: holder.data
    property real padding: 22

    implicitWidth: holder.childrenRect.width + 2 * padding
    implicitHeight: holder.childrenRect.height + 2 * padding
    radius: 16
    color: Theme.card
    border.width: 1
    border.color: Theme.border

    Item {
        id: holder
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        height: childrenRect.height
    }
}
