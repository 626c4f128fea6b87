import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sorvane.App

// The two columns of a report: the sidebar, and the overview, the history or one category
// with the toolbar above it. While the selection settles the detail column is veiled.
SplitView {
    id: browser
    objectName: "browser"
    required property CleanerModel model
    required property ContentState state
    // How far the rows are made: none (0), the overview's list (1), the sidebar's sections
    // (2), and their categories (3 and on: all).
    property int rowStage: 3

    orientation: Qt.Horizontal
    // A hairline to see, a band of 9 to grab.
    handle: Rectangle {
        id: divider
        objectName: "sidebarDivider"
        implicitWidth: 1
        color: T.SplitHandle.pressed || T.SplitHandle.hovered ? Theme.accentLine : Theme.borderStrong
        containmentMask: Item {
            x: -4
            width: 9
            height: divider.height
        }
        HoverHandler { cursorShape: Qt.SplitHCursor }
    }

    SidebarView {
        id: sidebar
        // Where the user left the divider, remembered across starts.
        SplitView.minimumWidth: 220
        SplitView.preferredWidth: browser.model.preferences.sidebarWidth
        SplitView.maximumWidth: 320
        onWidthChanged: {
            if (browser.resizing)
                browser.model.preferences.sidebarWidth = Math.round(width)
        }
        model: browser.model
        state: browser.state
        showsSections: browser.rowStage >= 2
        showsCategories: browser.rowStage >= 3
    }

    Item {
        id: detail
        objectName: "detailColumn"
        SplitView.fillWidth: true
        SplitView.minimumWidth: 560

        DetailToolbar {
            id: toolbar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            state: browser.state
        }

        Loader {
            id: page
            objectName: "detailLoader"
            anchors { left: parent.left; right: parent.right; top: toolbar.bottom; bottom: parent.bottom }
            sourceComponent: browser.state.shownPage === "history" ? history
                           : browser.state.shownPage === "category" ? category : overview
        }

        Component {
            id: overview
            OverviewView {
                model: browser.model
                showsRows: browser.rowStage >= 1
                open: id => browser.state.sidebarSelection = id
            }
        }
        Component {
            id: history
            HistoryView {
                history: browser.model.history
            }
        }
        Component {
            id: category
            CategoryView {
                model: browser.model
                categoryId: browser.state.shownCategory
            }
        }

        UndoToast {
            anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 20 }
            z: 2
            exclusions: browser.model.exclusions
        }

        // Covers the column until the selection settles.
        Rectangle {
            objectName: "switchingVeil"
            anchors { left: parent.left; right: parent.right; top: toolbar.bottom; bottom: parent.bottom }
            visible: browser.state.switching
            color: Theme.switchingVeil
            BusyIndicator {
                anchors.centerIn: parent
                width: 24
                height: 24
                running: parent.visible
            }
        }
    }
}
