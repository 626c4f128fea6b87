import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// One phase of the scan: done, current (with the latest message, a bar and the count) or
// pending.
Item {
    id: row
    property string title
    property string phaseState: "pending" // "done", "current" or "pending"
    property var progress
    readonly property bool current: phaseState === "current"
    readonly property bool hasCount: current && !!progress && progress.count !== undefined && progress.count !== null
    readonly property bool hasTotal: hasCount && progress.total !== undefined && progress.total !== null
    // The count runs up instead of jumping.
    property double shownCount: hasCount ? progress.count : 0
    Behavior on shownCount { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

    implicitHeight: layout.implicitHeight + 24
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ", " + (phaseState === "done" ? "done" : current ? "in progress" : "pending")

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: Theme.border
    }

    RowLayout {
        id: layout
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
        spacing: 12

        Item {
            implicitWidth: 20
            implicitHeight: 20
            Symbol {
                anchors.centerIn: parent
                visible: row.phaseState === "done"
                name: "checkmark.circle.fill"
                size: 18
                color: Theme.accent
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: row.current
                running: visible
                width: 18
                height: 18
                padding: 0
            }
            Symbol {
                anchors.centerIn: parent
                visible: row.phaseState === "pending"
                name: "circle"
                size: 16
                color: Theme.textTertiary
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "phaseTitle"
                Layout.fillWidth: true
                text: row.title
                font.pointSize: Theme.pt(14)
                font.weight: row.current ? Font.DemiBold : Font.Normal
                color: row.phaseState === "pending" ? Theme.textTertiary : Theme.textPrimary
            }
            Text {
                objectName: "phaseMessage"
                Layout.fillWidth: true
                visible: row.current && !!row.progress
                text: row.progress ? row.progress.message : ""
                elide: Text.ElideMiddle
                font.family: Theme.monoFamily
                font.pointSize: Theme.pt(12)
                color: Theme.textSecondary
            }
            ProgressBar {
                objectName: "phaseBar"
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: row.hasTotal
                from: 0
                to: row.hasTotal ? Math.max(row.progress.total, 1) : 1
                value: row.hasTotal ? Math.min(row.progress.count, row.progress.total) : 0
                background: Rectangle {
                    implicitHeight: 4
                    radius: 2
                    color: Theme.fill
                }
                contentItem: Item {
                    implicitHeight: 4
                    Rectangle {
                        width: parent.parent.visualPosition * parent.width
                        height: parent.height
                        radius: 2
                        color: Theme.accent
                    }
                }
            }
        }

        Text {
            objectName: "phaseCount"
            Layout.alignment: Qt.AlignVCenter
            visible: row.hasCount
            text: !row.hasCount ? ""
                : row.hasTotal ? Math.round(row.shownCount) + " of " + row.progress.total
                : Math.round(row.shownCount)
            font.pointSize: Theme.pt(13)
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
    }
}
