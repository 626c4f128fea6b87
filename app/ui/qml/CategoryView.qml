import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// One category of the report: its header and its items.
Item {
    id: view
    objectName: "categoryView"
    required property CleanerModel model
    required property string categoryId
    readonly property FindingLists lists: model.listsFor(categoryId)
    readonly property int row: model.groups.count >= 0 ? model.groups.rowOf(categoryId) : -1

    ColumnLayout {
        anchors { fill: parent; margins: 24 }
        spacing: 16

        RowLayout {
            spacing: 14
            TokenView { categoryID: view.categoryId; isActive: true; size: Qt.size(46, 46) }
            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "categoryCount"
                    text: Format.itemCount(view.lists.findingCount) + " · " + Format.formatBytes(view.lists.totalBytes)
                    font.pointSize: Theme.pt(13)
                    color: Theme.textSecondary
                }
            }
        }

        ListView {
            id: list
            objectName: "findingList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: view.lists.matching
            spacing: 2
            ScrollBar.vertical: ScrollBar {}
            delegate: Rectangle {
                id: finding
                required property string id
                required property string title
                required property string path
                required property double allocatedBytes
                required property bool selected
                width: list.width
                height: 44
                radius: 8
                color: selected ? Theme.rowSelected : "transparent"
                RowLayout {
                    anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
                    spacing: 10
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            Layout.fillWidth: true
                            text: finding.title
                            elide: Text.ElideRight
                            font.pointSize: Theme.pt(13)
                            font.weight: Font.Medium
                            color: Theme.textPrimary
                        }
                        Text {
                            Layout.fillWidth: true
                            text: finding.path
                            elide: Text.ElideMiddle
                            font.family: Theme.monoFamily
                            font.pointSize: Theme.pt(11)
                            color: Theme.textTertiary
                        }
                    }
                    Text {
                        text: Format.formatBytes(finding.allocatedBytes)
                        font.pointSize: Theme.pt(12.5)
                        color: Theme.textSecondary
                    }
                }
            }
        }
    }
}
