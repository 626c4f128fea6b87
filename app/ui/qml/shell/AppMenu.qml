import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// A menu in the app's colours.
Menu {
    id: menu
    implicitWidth: 240
    padding: 5
    delegate: AppMenuItem {}
    background: Rectangle {
        implicitWidth: 240
        color: Theme.card
        radius: 8
        border.width: 1
        border.color: Theme.borderStrong
    }
}
