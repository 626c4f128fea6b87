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
    // Closed for want of focus: the click on the tray icon that took it may follow.
    property bool lostFocus: false
    signal openWindowRequested()
    signal updateCheckRequested()

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    title: "Sorvane"
    color: Theme.background

    // Its content's size and that size only, which it tells the window system: a tiling
    // compositor (sway) then floats it at that size instead of giving it a tile. The limits
    // open before the size moves and close after it, as Qt holds a Wayland window inside
    // them; the compositor takes them together, at the next frame.
    function fitContent() {
        minimumWidth = 0
        minimumHeight = 0
        maximumWidth = 16777215
        maximumHeight = 16777215
        width = view.implicitWidth
        height = view.implicitHeight
        minimumWidth = maximumWidth = width
        minimumHeight = maximumHeight = height
    }
    Component.onCompleted: fitContent()

    onActiveChanged: {
        if (active)
            wasActive = true
        else if (wasActive) {
            lostFocus = true
            close()
        }
    }

    MenuBarView {
        id: view
        objectName: "menuBarView"
        anchors.fill: parent
        model: panel.model
        updater: panel.updater
        onImplicitWidthChanged: panel.fitContent()
        onImplicitHeightChanged: panel.fitContent()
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
