import QtQuick
import QtQuick.Layouts
import Sorvane.App

// A finding's line in the compact layout: the checkbox beside a column of the title with
// size and details button, the path, the notices and notes, and a last line of risk, age
// and the location links.
Item {
    id: compact
    required property Item row

    implicitWidth: 480
    implicitHeight: layout.implicitHeight + 24

    RowLayout {
        id: layout
        x: 10
        y: 12
        width: parent.width - 20
        spacing: 10

        CheckboxView {
            objectName: "checkbox"
            Layout.alignment: Qt.AlignTop
            isOn: compact.row.selected
            isEnabled: compact.row.selectable
            onActivated: compact.row.toggleSelection()
        }

        ColumnLayout {
            objectName: "itemCell"
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            spacing: 7

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                FindingTitleLine {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBaseline
                    row: compact.row
                }
                SizeCell {
                    Layout.alignment: Qt.AlignBaseline
                    Layout.minimumWidth: implicitWidth
                    row: compact.row
                }
                DetailsButton {
                    Layout.alignment: Qt.AlignBaseline
                    Layout.minimumWidth: implicitWidth
                    // The title's first baseline falls 4 below the button's centre.
                    baselineOffset: height / 2 + 4
                    expanded: compact.row.isExpanded
                    onClicked: compact.row.toggleExpanded()
                }
            }
            PathText {
                visible: compact.row.realPath
                Layout.fillWidth: true
                Layout.preferredWidth: Math.ceil(implicitWidth)
                Layout.maximumWidth: Math.ceil(implicitWidth)
                text: compact.row.homePath
                fullPath: compact.row.path
            }
            FindingNotices {
                Layout.fillWidth: true
                row: compact.row
                spacing: 7
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                RiskBadge {
                    Layout.minimumWidth: implicitWidth
                    risk: compact.row.risk
                    action: compact.row.action
                    inGit: compact.row.inGit
                }
                AgeChip {
                    Layout.minimumWidth: implicitWidth
                    date: compact.row.lastActivity
                }
                Item { Layout.fillWidth: true }
                LocationLinks {
                    Layout.minimumWidth: implicitWidth
                    visible: compact.row.realPath
                    path: compact.row.path
                    showsIcons: false
                }
            }
        }
    }
}
