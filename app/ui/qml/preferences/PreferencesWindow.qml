import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// The Preferences window: how the lists are shown (the Filter menu's choices), the
// background watch and the exclusions, written through as they change; there is nothing to
// apply. A window of its own beside the main one, made once: opening it again brings it
// forward. Escape or Ctrl+W closes it.
ApplicationWindow {
    id: window
    objectName: "preferencesWindow"
    required property CleanerModel model
    required property bool hasTray

    function present() {
        show()
        raise()
        requestActivate()
    }

    title: "Preferences"
    flags: Qt.Dialog
    width: 560
    height: 640
    minimumWidth: 520
    minimumHeight: 400
    maximumWidth: 760
    maximumHeight: 1200
    color: Theme.background
    palette.highlight: Theme.accent
    font.family: Theme.fontFamily
    font.pointSize: Theme.pt(13)

    // The keyboard's focus is kept in sight as it moves down the page.
    onActiveFocusItemChanged: {
        const item = activeFocusItem
        let inPage = item
        while (inPage && inPage !== page.contentItem)
            inPage = inPage.parent
        if (!inPage)
            return // a popover, or the window itself
        const top = item.mapToItem(page.contentItem, 0, 0).y - 12
        const bottom = top + item.height + 24
        if (top < page.contentY)
            page.contentY = Math.max(0, top)
        else if (bottom > page.contentY + page.height)
            page.contentY = Math.min(page.contentHeight - page.height, bottom - page.height)
    }

    Flickable {
        id: page
        objectName: "preferencesPage"
        anchors.fill: parent
        contentHeight: column.height + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { Accessible.name: "Preferences" }

        Column {
            id: column
            x: 24
            y: 24
            width: page.width - 48
            spacing: 24
            ListingSection {
                width: parent.width
                model: window.model
            }
            WatchSection {
                width: parent.width
                model: window.model
                hasTray: window.hasTray
            }
            ExclusionsSection {
                width: parent.width
                model: window.model
            }
        }
    }

    // An open popover takes its Escape first.
    Shortcut {
        sequences: ["Escape", StandardKey.Close]
        onActivated: window.close()
    }
}
