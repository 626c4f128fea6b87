import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Sorvane.App

// The only way the app removes anything: a modal sheet over the window, shown while the
// model's clean flow has a phase. Review, then the clean with live progress, then what it
// did. It cannot be dismissed while cleaning; dismissing it at any other step ends the
// flow, so the next one starts afresh.
Popup {
    id: sheet
    objectName: "cleanSheet"
    required property CleanerModel model
    readonly property string phase: model.cleanSession.phase
    readonly property bool showsDone: phase === "done" && model.cleanSession.hasResult
    readonly property Item view: showsDone ? doneLoader.item : reviewLoader.item
    readonly property int duration: Motion.reduced ? 0 : 300

    modal: true
    focus: true
    padding: 0
    width: 640
    // It hangs from the foot of the toolbar, so the screen's title stays whole above it.
    height: targetHeight
    readonly property real targetHeight:
        Math.min(700, (parent ? parent.height : 700) - Theme.toolbarHeight - 24, keptHeight)
    // The height of the step shown, kept while the sheet closes and no step is shown.
    property real keptHeight: 400
    readonly property real viewHeight: view ? view.implicitHeight : 0
    onViewHeightChanged: if (viewHeight > 0) keptHeight = viewHeight
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: Theme.toolbarHeight
    closePolicy: model.cleanSession.isCleaning ? Popup.NoAutoClose : Popup.CloseOnEscape
    Behavior on height {
        enabled: sheet.opened
        NumberAnimation { duration: sheet.duration; easing.type: Easing.InOutQuad }
    }

    background: Rectangle {
        color: Theme.background
        radius: 12
        border.width: 1
        border.color: Theme.borderStrong
    }
    T.Overlay.modal: Rectangle { color: Theme.scrim }

    // Shown for exactly as long as the flow has a phase.
    readonly property bool wanted: phase.length > 0
    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    onClosed: {
        if (!model.cleanSession.isCleaning && phase.length > 0)
            model.cleanSession.close()
    }

    function dismiss() {
        if (!model.cleanSession.isCleaning)
            close()
    }

    contentItem: Item {
        clip: true
        // The sheet's own item (a Popup is no Item) is the dialog a screen reader names.
        Component.onCompleted: parent.Accessible.name = Qt.binding(
                                   () => sheet.showsDone ? "Clean finished" : "Clean")
        Loader {
            id: reviewLoader
            anchors.fill: parent
            active: sheet.wanted && sheet.phase !== "done"
            sourceComponent: ReviewAndProgressView {
                model: sheet.model
                onCancelRequested: sheet.dismiss()
            }
        }
        Loader {
            id: doneLoader
            anchors.fill: parent
            active: sheet.showsDone
            opacity: active ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: sheet.duration; easing.type: Easing.InOutQuad } }
            sourceComponent: DoneView {
                model: sheet.model
                focus: true
                onDoneRequested: sheet.dismiss()
            }
            onLoaded: item.forceActiveFocus()
        }
    }
}
