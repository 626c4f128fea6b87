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

    // When the first report arrives behind the scanning screen, the browser takes its rows
    // a part a frame (the overview's list, the sidebar's sections, their categories) and
    // shows once it has them all, so that the window keeps drawing while thousands of
    // findings become rows. Each step asks for the frame that ends it; a window that draws
    // nothing takes them at once.
    readonly property int allRows: 4
    property int rowStage: allRows
    // (Read from the screen itself, not from other bindings, so that no binding sees the
    // new screen with the old stage for a moment.)
    readonly property bool revealing: contentState.screen === "browser" && rowStage < allRows

    function nextFrame() {
        const window = Window.window
        if (window && window.visible)
            window.update()
        else
            rowStage = allRows
    }

    function nextStage() {
        if (!revealing)
            return
        rowStage += 1
        if (revealing)
            nextFrame()
    }

    Component.onCompleted: {
        rowStage = contentState.screen === "browser" ? allRows : 0
        contentState.startFirstScanAfterFirstFrame(Window.window)
    }
    Connections {
        target: contentState
        function onScreenChanged() {
            if (contentState.screen !== "browser")
                content.rowStage = 0
            else if (content.revealing)
                content.nextFrame()
        }
    }
    Connections {
        target: content.Window.window
        enabled: content.revealing
        // The next part is made after the frame, not while it is being handed over.
        function onFrameSwapped() { Qt.callLater(content.nextStage) }
    }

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
                || (contentState.screen === "browser" && content.rowStage < content.allRows)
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
        visible: contentState.screen === "browser" && content.rowStage >= content.allRows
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
            rowStage: content.rowStage
        }
    }

    // Opens when a review begins and stays until its flow ends.
    CleanFlowSheet {
        model: content.model
    }
}
