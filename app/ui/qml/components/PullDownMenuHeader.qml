import QtQuick
import Sorvane.App

// The heading of a group of items in a pull-down menu; not an item itself.
Text {
    leftPadding: 8
    rightPadding: 12
    topPadding: 4
    bottomPadding: 3
    font.family: Theme.fontFamily
    font.pointSize: Theme.pt(11.5)
    font.weight: Font.DemiBold
    color: Theme.textTertiary
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
