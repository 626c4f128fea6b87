import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// The app's pull-down menu: a card with rounded corners, as wide as its widest item.
// `openBelow()` opens it under the item it belongs to. While it is open, an item's
// `shortcutHint` triggers it.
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

    readonly property WidestItem widest: WidestItem {
        items: menu.contentChildren
    }

    contentItem: ListView {
        implicitWidth: menu.widest.implicitWidth
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding
                                     > Window.window.height : false
        clip: true
        currentIndex: menu.currentIndex
        boundsBehavior: Flickable.StopAtBounds
        // The menu moves between items itself; the list only sees the keys first, and
        // passes on all but an item's shortcut, which triggers the item.
        keyNavigationEnabled: false
        focus: true
        Keys.onPressed: event => {
            // The modifiers come first, alone; the menu would close at Alt.
            if (KeyShortcuts.isModifier(event.key)) {
                event.accepted = true
                return
            }
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if (item && item.enabled && item.visible && item.shortcutHint
                        && KeyShortcuts.matches(event.key, event.modifiers, item.shortcutHint)) {
                    event.accepted = true
                    item.triggered()
                    menu.dismiss()
                    return
                }
            }
        }
    }

    background: Rectangle {
        implicitWidth: 160
        color: Theme.card
        border.width: 1
        border.color: Theme.borderStrong
        radius: 8
    }
}
