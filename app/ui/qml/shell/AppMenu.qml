import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// A menu in the app's colours, at least 240 wide and as wide as its widest entry.
Menu {
    id: menu
    implicitWidth: Math.max(240, Math.ceil(widest.implicitWidth) + leftPadding + rightPadding)
    padding: 5
    readonly property WidestItem widest: WidestItem {
        items: menu.contentChildren
    }
    delegate: AppMenuItem {}
    background: Rectangle {
        implicitWidth: 240
        color: Theme.card
        radius: 8
        border.width: 1
        border.color: Theme.borderStrong
    }
}
