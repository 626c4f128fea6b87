import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// The application's menus. Shortcuts belong to the actions, so they work with every
// menu closed; Ctrl+1 is deliberately free. "Check for Updates…" exists only when the app
// is configured for update checks; it comes between "About Sorvane" and "Preferences…".
MenuBar {
    id: bar
    required property CleanerModel model
    required property ContentState state
    required property UpdaterService updater
    signal aboutRequested()
    signal updateCheckRequested()
    signal preferencesRequested()

    background: Rectangle {
        implicitHeight: 28
        color: Theme.background
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: Theme.border
        }
    }
    delegate: AppMenuBarItem {}

    // F10 opens the first menu, as on other Linux desktops; the arrows then go along the
    // bar, and Escape leaves it.
    Shortcut {
        objectName: "menuBarShortcut"
        sequence: "F10"
        onActivated: {
            const first = bar.itemAt(0)
            if (first)
                first.triggered()
        }
    }

    Action {
        id: quitAction
        objectName: "quitAction"
        text: "Quit Sorvane"
        shortcut: StandardKey.Quit
        onTriggered: Qt.quit()
    }
    Action {
        id: preferencesAction
        objectName: "preferencesAction"
        text: "Preferences…"
        shortcut: "Ctrl+,"
        onTriggered: bar.preferencesRequested()
    }
    Action {
        id: scanAction
        objectName: "scanAction"
        text: "Scan"
        shortcut: "Ctrl+R"
        enabled: bar.state.canScan
        onTriggered: bar.state.scan()
    }
    Action {
        id: cleanAction
        objectName: "cleanAction"
        text: "Clean Selection…"
        shortcut: "Ctrl+Backspace"
        enabled: bar.state.canClean
        onTriggered: bar.state.clean()
    }
    Action {
        id: historyAction
        objectName: "historyAction"
        text: "History"
        shortcut: "Ctrl+H"
        onTriggered: bar.state.sidebarSelection = "history"
    }
    Action {
        id: anyAgeAction
        objectName: "anyAgeAction"
        text: "Any Age"
        shortcut: "Ctrl+0"
        onTriggered: bar.model.preferences.unusedDays = null
    }
    Action {
        id: unused14Action
        objectName: "unused14Action"
        text: "Unused " + Thresholds.label(14) + "+"
        shortcut: "Ctrl+2"
        onTriggered: bar.model.preferences.unusedDays = 14
    }
    Action {
        id: unused30Action
        objectName: "unused30Action"
        text: "Unused " + Thresholds.label(30) + "+"
        shortcut: "Ctrl+3"
        onTriggered: bar.model.preferences.unusedDays = 30
    }
    Action {
        id: unused90Action
        objectName: "unused90Action"
        text: "Unused " + Thresholds.label(90) + "+"
        shortcut: "Ctrl+4"
        onTriggered: bar.model.preferences.unusedDays = 90
    }
    Action {
        id: unused180Action
        objectName: "unused180Action"
        text: "Unused " + Thresholds.label(180) + "+"
        shortcut: "Ctrl+5"
        onTriggered: bar.model.preferences.unusedDays = 180
    }

    Component {
        id: updateItem
        AppMenuItem {
            objectName: "checkForUpdatesItem"
            text: "Check for Updates…"
            enabled: bar.updater.canCheckForUpdates
            onTriggered: bar.updateCheckRequested()
        }
    }

    AppMenu {
        id: appMenu
        objectName: "appMenu"
        title: "&Sorvane"
        Component.onCompleted: {
            if (bar.updater.isConfigured)
                insertItem(1, updateItem.createObject(appMenu.contentItem))
        }
        AppMenuItem {
            objectName: "aboutItem"
            text: "About Sorvane"
            onTriggered: bar.aboutRequested()
        }
        AppMenuItem {
            objectName: "preferencesItem"
            action: preferencesAction
        }
        MenuSeparator {}
        AppMenuItem { action: quitAction }
    }
    AppMenu {
        objectName: "fileMenu"
        title: "&File"
        AppMenuItem { action: scanAction }
        AppMenuItem { action: cleanAction }
        MenuSeparator {}
        AppMenuItem { action: historyAction }
    }
    AppMenu {
        id: filterMenu
        objectName: "filterMenu"
        title: "F&ilter"
        AppMenuItem { action: anyAgeAction }
        AppMenuItem { action: unused14Action }
        AppMenuItem { action: unused30Action }
        AppMenuItem { action: unused90Action }
        AppMenuItem { action: unused180Action }
        MenuSeparator {}
        AppMenu {
            title: "&Sort"
            AppMenuItem {
                objectName: "sortSizeItem"
                text: "Size"
                marked: bar.model.preferences.sortOrder === "size"
                onTriggered: bar.model.preferences.sortOrder = "size"
            }
            AppMenuItem {
                objectName: "sortOldestItem"
                text: "Oldest first"
                marked: bar.model.preferences.sortOrder === "oldest"
                onTriggered: bar.model.preferences.sortOrder = "oldest"
            }
        }
    }
}
