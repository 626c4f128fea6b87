import QtQuick
import QtQuick.Window
import Sorvane.App

// The window the tray icon opens: the panel in a borderless window that stays above the
// others and goes away as soon as it loses focus (or on Escape). Made anew each time.
Window {
    id: panel
    required property CleanerModel model
    required property UpdaterService updater
    property bool wasActive: false
    signal openWindowRequested()
    signal updateCheckRequested()

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    title: "Sorvane"
    width: view.implicitWidth
    height: view.implicitHeight
    color: Theme.background

    onActiveChanged: {
        if (active)
            wasActive = true
        else if (wasActive)
            close()
    }

    MenuBarView {
        id: view
        objectName: "menuBarView"
        anchors.fill: parent
        model: panel.model
        updater: panel.updater
        onOpenWindowRequested: {
            panel.openWindowRequested()
            panel.close()
        }
        onUpdateCheckRequested: {
            panel.updateCheckRequested()
            panel.close()
        }
        onQuitRequested: Qt.quit()
    }

    // The edge a frameless window would otherwise lack against a window of the same colour.
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Theme.borderStrong
    }

    Shortcut {
        sequence: "Escape"
        onActivated: panel.close()
    }
}
