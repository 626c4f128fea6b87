import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// The app's pull-down menu: a card with rounded corners, as wide as its widest item.
// `openBelow()` opens it under the item it belongs to.
Menu {
    id: menu
    padding: 5
    margins: 6
    overlap: 0
    modal: false
    dim: false
    font.family: Theme.fontFamily
    font.pointSize: Theme.pt(13)

    function openBelow() {
        y = parent ? parent.height + 4 : 0
        x = 0
        open()
    }

    delegate: PullDownMenuItem {}

    contentItem: ListView {
        implicitWidth: {
            let widest = 0
            for (let i = 0; i < menu.contentChildren.length; ++i)
                widest = Math.max(widest, menu.contentChildren[i].implicitWidth)
            return widest
        }
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding
                                     > Window.window.height : false
        clip: true
        currentIndex: menu.currentIndex
        boundsBehavior: Flickable.StopAtBounds
    }

    background: Rectangle {
        implicitWidth: 160
        color: Theme.card
        border.width: 1
        border.color: Theme.borderStrong
        radius: 8
    }
}
