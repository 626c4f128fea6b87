import QtQuick
import QtQuick.Layouts
import Sorvane.App

// The tray panel: the home volume's free space at a glance, what the last scan found, and
// the four actions. Its own figures (`capacity`) are read when it is shown and after each
// scan; the disk bar with a report shows what that scan measured.
Item {
    id: view
    required property CleanerModel model
    required property UpdaterService updater
    // The home volume now, in bytes.
    property var capacity: ({ total: 0, free: 0 })
    readonly property FindingLists all: model.listsFor("")
    readonly property double cleanable: model.scanSession.hasReport ? all.totalBytes : 0
    // A number for every report, and one for none, so that each finished scan changes it.
    readonly property double scannedAtMs: model.scanSession.hasReport ? model.scanSession.scannedAt.getTime() : -1

    // The host brings the main window forward (and shows the update dialog).
    signal openWindowRequested()
    signal updateCheckRequested()
    signal quitRequested()

    function refreshCapacity() {
        capacity = model.scanSession.homeVolumeCapacity()
    }

    implicitWidth: 280
    implicitHeight: column.implicitHeight + 28

    Component.onCompleted: refreshCapacity()
    onScannedAtMsChanged: refreshCapacity()
    Connections {
        target: view.Window.window
        function onVisibleChanged() {
            if (view.Window.window.visible)
                view.refreshCapacity()
        }
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
        spacing: 12

        RowLayout {
            spacing: 4
            Text {
                objectName: "panelFree"
                Layout.alignment: Qt.AlignBaseline
                text: Texts.formatBytes(view.capacity.free) + " free"
                font.family: Theme.fontFamily
                font.pointSize: Theme.pt(15)
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "panelTotal"
                Layout.alignment: Qt.AlignBaseline
                text: "of " + Texts.formatBytes(view.capacity.total)
                font.family: Theme.fontFamily
                font.pointSize: Theme.pt(12)
                color: Theme.textTertiary
            }
        }

        DiskBar {
            objectName: "panelBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 6
            height: 6
            segments: view.model.scanSession.hasReport
                ? Theme.diskSegments(view.cleanable, 0, view.model.scanSession.volumeTotalBytes,
                                     view.model.scanSession.volumeFreeBytes)
                : [{ bytes: Math.max(0, view.capacity.total - view.capacity.free), color: Theme.diskUsed },
                   { bytes: view.capacity.free, color: Theme.diskFree }]
        }

        Text {
            objectName: "panelStatus"
            visible: !view.model.scanSession.hasReport
            Layout.fillWidth: true
            text: view.model.scanSession.isScanning ? "Scanning your disk…" : "Scan to see what can be freed"
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pointSize: Theme.pt(13)
            color: Theme.textSecondary
        }

        ColumnLayout {
            visible: view.model.scanSession.hasReport
            Layout.fillWidth: true
            spacing: 3
            Text {
                objectName: "panelCleanable"
                Layout.fillWidth: true
                text: view.cleanable < 1 ? "Nothing to clean right now"
                                         : "Up to " + Texts.formatBytes(view.cleanable) + " can be freed"
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pointSize: Theme.pt(13)
                font.weight: Font.Medium
                color: Theme.textPrimary
            }
            Text {
                objectName: "panelScanned"
                Layout.fillWidth: true
                text: view.model.scanSession.hasReport ? Texts.scannedNote(view.model.scanSession.scannedAt) : ""
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pointSize: Theme.pt(11.5)
                color: Theme.textTertiary
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.border
        }

        ColumnLayout {
            objectName: "panelActions"
            Layout.fillWidth: true
            spacing: 2
            MenuBarAction {
                objectName: "openAction"
                Layout.fillWidth: true
                title: "Open Sorvane"
                systemImage: "macwindow"
                onTriggered: view.openWindowRequested()
            }
            MenuBarAction {
                objectName: "scanAction"
                Layout.fillWidth: true
                title: view.model.scanSession.isScanning ? "Scanning…" : "Scan Now"
                systemImage: "arrow.clockwise"
                enabled: !view.model.scanSession.isScanning && !view.model.cleanSession.isCleaning
                onTriggered: {
                    view.openWindowRequested()
                    view.model.scanSession.scan()
                }
            }
            MenuBarAction {
                objectName: "updateAction"
                Layout.fillWidth: true
                visible: view.updater.isConfigured
                title: "Check for Updates…"
                systemImage: "arrow.down.circle"
                enabled: view.updater.canCheckForUpdates
                onTriggered: {
                    view.updateCheckRequested()
                    view.updater.checkForUpdates()
                }
            }
            MenuBarAction {
                objectName: "quitAction"
                Layout.fillWidth: true
                title: "Quit Sorvane"
                systemImage: "power"
                onTriggered: view.quitRequested()
            }
        }
    }
}
