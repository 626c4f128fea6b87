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

    Component.onCompleted: Qt.callLater(contentState.startFirstScan)

    Loader {
        id: screen
        objectName: "screenLoader"
        anchors.fill: parent
        sourceComponent: contentState.screen === "permission" ? permission
                       : contentState.screen === "scanning" ? scanning : browser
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
