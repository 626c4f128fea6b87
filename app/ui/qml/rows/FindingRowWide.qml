import QtQuick
import QtQuick.Layouts
import Sorvane.App

// A finding's line in the wide layout: checkbox, the item (title, path and location
// links, notices and notes), risk, age, size and the details button, aligned at the top.
Item {
    id: wide
    required property Item row

    implicitWidth: 760
    implicitHeight: layout.implicitHeight + 22

    RowLayout {
        id: layout
        x: 8
        y: 11
        width: parent.width - 16
        spacing: 12

        CheckboxView {
            objectName: "checkbox"
            Layout.alignment: Qt.AlignTop
            isOn: wide.row.selected
            isEnabled: wide.row.selectable
            onActivated: wide.row.toggleSelection()
        }

        ColumnLayout {
            objectName: "itemCell"
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            spacing: 4

            FindingTitleLine {
                Layout.fillWidth: true
                row: wide.row
            }
            RowLayout {
                objectName: "pathLine"
                visible: wide.row.realPath
                Layout.fillWidth: true
                spacing: 10
                PathText {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 60
                    Layout.preferredWidth: Math.ceil(implicitWidth)
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    text: wide.row.homePath
                    fullPath: wide.row.path
                }
                LocationLinks {
                    Layout.minimumWidth: implicitWidth
                    path: wide.row.path
                    showsIcons: true
                }
                Item { Layout.fillWidth: true }
            }
            FindingNotices {
                Layout.fillWidth: true
                row: wide.row
                spacing: 4
            }
        }

        Item {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 96
            Layout.minimumWidth: 96
            implicitHeight: badge.height + 1
            RiskBadge {
                id: badge
                y: 1
                risk: wide.row.risk
                action: wide.row.action
                inGit: wide.row.inGit
            }
        }
        Item {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 140
            Layout.minimumWidth: 140
            implicitHeight: chip.height
            AgeChip {
                id: chip
                date: wide.row.lastActivity
            }
        }
        SizeCell {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 92
            Layout.minimumWidth: 92
            row: wide.row
        }
        DetailsButton {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 24
            Layout.minimumWidth: 24
            expanded: wide.row.isExpanded
            onClicked: wide.row.toggleExpanded()
        }
    }
}
