import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// The main window: the menus and the content.
ApplicationWindow {
    id: window
    required property CleanerModel model

    title: "Sorvane"
    width: 1180
    height: 760
    minimumWidth: 900
    minimumHeight: 600 + (menuBar ? menuBar.implicitHeight : 0)
    visible: true
    color: Theme.background
    palette.highlight: Theme.accent
    font.family: Theme.fontFamily

    ContentView {
        anchors.fill: parent
        model: window.model
    }
}
