import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// What the window shows: the permission request, the scanning screen, or the browser of
// the report, and the clean sheet over it. Starts the first scan when it first shows.
Item {
    id: content
    required property CleanerModel model
    readonly property alias state: contentState

    implicitWidth: 900
    implicitHeight: 600

    ContentState {
        id: contentState
        model: content.model
    }

    Component.onCompleted: contentState.startFirstScanAfterFirstFrame(Window.window)

    // One loader a screen, so that a screen can be made before it shows. The browser is
    // made while the scan runs, in slices between frames once the window is up, so that
    // the report's arrival only fills it in; a screen wanted at once is finished at once.
    Loader {
        objectName: "permissionLoader"
        anchors.fill: parent
        active: contentState.screen === "permission"
        sourceComponent: permission
    }
    Loader {
        objectName: "scanningLoader"
        anchors.fill: parent
        active: contentState.screen === "scanning"
        sourceComponent: scanning
    }
    Loader {
        id: browserLoader
        objectName: "browserLoader"
        readonly property bool shown: contentState.screen === "browser"
        property bool windowUp: false
        anchors.fill: parent
        active: shown || (windowUp && contentState.screen === "scanning")
        asynchronous: !shown
        visible: shown
        sourceComponent: browser
    }
    Connections {
        target: content.Window.window
        enabled: !browserLoader.windowUp
        function onFrameSwapped() { browserLoader.windowUp = true }
    }

    Component {
        id: permission
        PermissionView { model: content.model }
    }
    Component {
        id: scanning
        ScanningView { progress: content.model.scanSession.progress }
    }
    Component {
        id: browser
        BrowserView {
            model: content.model
            state: contentState
        }
    }

    // Opens when a review begins and stays until its flow ends.
    CleanFlowSheet {
        model: content.model
    }
}
