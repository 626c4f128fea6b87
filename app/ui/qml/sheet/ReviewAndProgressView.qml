import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// The clean sheet's first two steps: the review of every selected item by risk, with the
// acknowledgement careful items need, and then the same list with each item's live status,
// what has been freed so far and Stop.
Item {
    id: view
    required property CleanerModel model
    property bool acknowledgedCareful: false
    signal cancelRequested()

    readonly property string phase: model.cleanSession.phase === "cleaning" ? "cleaning" : "confirm"
    readonly property bool cleaning: phase === "cleaning"
    readonly property RiskGroupListModel riskGroups: model.cleanSession.riskGroups
    readonly property int itemCount: model.cleanSession.items.count
    readonly property double plannedBytes: model.cleanSession.plannedBytes
    readonly property bool hasCareful: riskGroups.risks.indexOf("careful") >= 0
    readonly property bool canClean: itemCount > 0 && (!hasCareful || acknowledgedCareful)
    readonly property int duration: Motion.reduced ? 0 : 250

    implicitWidth: 640
    implicitHeight: header.height + list.contentHeight + footer.height + 2

    function clean() {
        if (canClean && !cleaning)
            model.cleanSession.start()
    }

    // Keeps the running item in the middle of the list.
    function scrollToRunning() {
        const id = view.model.cleanSession.runningId
        if (id === "")
            return
        for (let i = 0; i < groups.count; ++i) { // a group a risk: three at most
            const group = groups.itemAt(i)
            const row = group ? group.rowFor(id) : null
            if (!row)
                continue
            const y = row.mapToItem(list.contentItem, 0, 0).y
            const target = y + row.height / 2 - list.height / 2
            const limit = Math.max(0, list.contentHeight - list.height)
            scroll.to = Math.max(0, Math.min(limit, target))
            scroll.restart()
            return
        }
    }

    Connections {
        target: view.model.cleanSession
        function onItemStatusChanged() { Qt.callLater(view.scrollToRunning) }
        // Other items to review are a review of their own.
        function onItemsChanged() { view.acknowledgedCareful = false }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header: the steps, then the review's summary or the clean's progress.
        Item {
            id: header
            Layout.fillWidth: true
            Layout.preferredHeight: height
            height: headerColumn.implicitHeight + 48
            ColumnLayout {
                id: headerColumn
                x: 24
                y: 24
                width: parent.width - 48
                spacing: 16
                CleanSteps {
                    objectName: "cleanSteps"
                    phase: view.phase
                }
                Item {
                    Layout.fillWidth: true
                    implicitHeight: view.cleaning ? progress.implicitHeight : review.implicitHeight
                    // The review's summary goes at once as the clean starts; the progress
                    // fades in where it was, never over it.
                    ReviewHeader {
                        id: review
                        width: parent.width
                        model: view.model
                        groups: view.riskGroups
                        visible: !view.cleaning
                    }
                    ProgressHeader {
                        id: progress
                        width: parent.width
                        model: view.model
                        visible: view.cleaning
                        opacity: view.cleaning ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: view.duration } }
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.border }

        Flickable {
            id: list
            objectName: "cleanList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: groupColumn.implicitHeight + 48
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { Accessible.name: "Items to clean" }
            // The header and footer change size as cleaning starts, and rows grow with their
            // messages: the running row is placed again once the layout has settled.
            onHeightChanged: if (view.cleaning) Qt.callLater(view.scrollToRunning)
            onContentHeightChanged: if (view.cleaning) Qt.callLater(view.scrollToRunning)

            NumberAnimation {
                id: scroll
                target: list
                property: "contentY"
                duration: view.duration
                easing.type: Easing.OutCubic
            }

            Column {
                id: groupColumn
                x: 24
                y: 24
                width: list.width - 48
                spacing: 12
                Repeater {
                    id: groups
                    model: view.riskGroups
                    // Each row's risk, count and bytes fill the group's required properties.
                    RiskGroup {
                        width: groupColumn.width
                        items: view.model.cleanSession.items
                        isCleaning: view.cleaning
                        acknowledged: view.acknowledgedCareful
                        onToggleAcknowledged: view.acknowledgedCareful = !view.acknowledgedCareful
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.border }

        // Footer: what the step means, then its buttons.
        Item {
            id: footer
            Layout.fillWidth: true
            Layout.preferredHeight: height
            height: footerRow.implicitHeight + 28
            RowLayout {
                id: footerRow
                x: 24
                width: parent.width - 48
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Text {
                    objectName: "footerNote"
                    Layout.fillWidth: true
                    Layout.rightMargin: 8
                    text: view.cleaning
                          ? "Stop ends the running tool and skips the items not yet cleaned. Anything already removed stays removed."
                          : "Moved items stay in the Trash until you empty it. Everything else is regenerated by its tool."
                    wrapMode: Text.WordWrap
                    font.pointSize: Theme.pt(12)
                    color: Theme.textTertiary
                }
                CapsuleButtonStyle {
                    objectName: "sheetCancelButton"
                    visible: !view.cleaning
                    kind: "sheetSecondary"
                    text: "Cancel"
                    hint: "esc"
                    onClicked: view.cancelRequested()
                }
                CapsuleButtonStyle {
                    objectName: "sheetCleanButton"
                    visible: !view.cleaning
                    kind: "sheetPrimary"
                    enabled: view.canClean
                    text: view.hasCareful && !view.acknowledgedCareful ? "Check careful items first"
                                                                       : "Clean " + Texts.formatBytes(view.plannedBytes)
                    onClicked: view.clean()
                }
                CapsuleButtonStyle {
                    objectName: "sheetStopButton"
                    visible: view.cleaning
                    kind: "sheetSecondary"
                    enabled: !view.model.cleanSession.isStopping
                    text: view.model.cleanSession.isStopping ? "Stopping\u2026" : "Stop"
                    onClicked: view.model.cleanSession.stop()
                }
            }
        }
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: view.visible && !view.cleaning
        onActivated: view.clean()
    }
}
