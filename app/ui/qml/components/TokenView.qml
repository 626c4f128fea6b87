import QtQuick
import Sorvane.App

// A category's token ("npm", "dk") on a small tile; the accent tile when active. Large
// tiles (taller than 30) get larger type and rounder corners.
Rectangle {
    id: token
    property string categoryID
    property bool isActive: false
    property size size: Qt.size(24, 20)

    readonly property bool large: size.height > 30
    readonly property string token: Texts.categoryToken(categoryID)

    implicitWidth: size.width
    implicitHeight: size.height
    width: size.width
    height: size.height
    radius: large ? 10 : 5
    color: isActive ? Theme.accent : Theme.fill
    Accessible.ignored: true

    Text {
        anchors.centerIn: parent
        text: token.token
        font.family: Theme.monoFamily
        font.pointSize: Theme.pt(token.large ? 13 : 9)
        font.weight: Font.DemiBold
        color: token.isActive ? Theme.textOnAccent : Theme.textSecondary
    }
}
