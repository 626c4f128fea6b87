import QtQuick
import QtQuick.Layouts
import Sorvane.App

// The volume's free space and its disk bar, at the foot of the sidebar.
Rectangle {
    id: summary
    required property CleanerModel model
    property bool filtered: false
    readonly property FindingLists all: model.listsFor("")

    implicitHeight: column.implicitHeight + 24
    color: Theme.alpha(Theme.card, 0.85)

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: Theme.border
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14; topMargin: 12 }
        spacing: 8
        RowLayout {
            spacing: 4
            Text {
                objectName: "freeSpace"
                Layout.alignment: Qt.AlignBaseline
                text: Texts.formatBytes(summary.model.scanSession.volumeFreeBytes) + " free"
                font.pointSize: Theme.pt(15)
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            Item { Layout.fillWidth: true }
            Text {
                Layout.alignment: Qt.AlignBaseline
                text: "of " + Texts.formatBytes(summary.model.scanSession.volumeTotalBytes)
                font.pointSize: Theme.pt(12)
                color: Theme.textTertiary
            }
        }
        DiskBar {
            Layout.fillWidth: true
            height: 6
            segments: Theme.diskSegments(summary.all.totalBytes,
                                         summary.filtered ? summary.all.matchingBytes : 0,
                                         summary.model.scanSession.volumeTotalBytes,
                                         summary.model.scanSession.volumeFreeBytes)
        }
    }
}
