import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// The main window: the menus, the content, the About box, the update check's dialog and
// the Preferences window.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    required property CleanerModel model
    required property UpdaterService updater

    title: "Sorvane"
    width: 1180
    height: 760
    minimumWidth: 900
    minimumHeight: 600 + (menuBar ? menuBar.implicitHeight : 0)
    visible: true
    color: Theme.background
    palette.highlight: Theme.accent
    font.family: Theme.fontFamily
    font.pointSize: Theme.pt(13)

    menuBar: AppMenuBar {
        model: window.model
        state: content.state
        updater: window.updater
        onAboutRequested: about.open()
        onPreferencesRequested: preferences.present()
        onUpdateCheckRequested: {
            window.showUpdateDialog()
            window.updater.checkForUpdates()
        }
    }

    // The update dialog follows the check, wherever it was started.
    function showUpdateDialog() {
        updateDialog.open()
    }

    ContentView {
        id: content
        anchors.fill: parent
        model: window.model
    }

    AboutDialog {
        id: about
        anchors.centerIn: parent
    }

    UpdateDialog {
        id: updateDialog
        anchors.centerIn: parent
        updater: window.updater
    }

    PreferencesWindow {
        id: preferences
        model: window.model
        hasTray: window.model.watch.hasTray
    }

    OutsideAppsNotice {}
}
