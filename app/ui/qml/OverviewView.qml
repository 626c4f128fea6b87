import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// The overview of a report: what can be reclaimed and where it is.
Flickable {
    id: view
    objectName: "overviewView"
    required property CleanerModel model
    // Opens a category by its identifier.
    property var open: function(id) {}
    readonly property FindingLists all: model.listsFor("")
    readonly property bool filtered: model.unusedDays !== null && model.unusedDays !== undefined

    contentHeight: column.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: view.width - 48
        spacing: 16

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: figures.implicitHeight + 36
            radius: 14
            color: Theme.card
            border.width: 1
            border.color: Theme.border
            ColumnLayout {
                id: figures
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 18 }
                spacing: 10
                Text {
                    text: (view.filtered ? "UNUSED " + Format.thresholdLabel(view.model.unusedDays).toUpperCase() + "+" : "CLEANABLE")
                    font.pointSize: Theme.pt(10.5)
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.7
                    color: Theme.textTertiary
                }
                Text {
                    objectName: "overviewBytes"
                    text: Format.formatBytes(view.filtered ? view.all.matchingBytes : view.all.totalBytes)
                    font.pointSize: Theme.pt(34)
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                Text {
                    text: Format.itemCount(view.filtered ? view.all.matchingCount : view.all.findingCount)
                          + " in " + view.model.groups.count + " categories"
                    font.pointSize: Theme.pt(13)
                    color: Theme.textSecondary
                }
                DiskBar {
                    Layout.fillWidth: true
                    height: 10
                    segments: Theme.diskSegments(view.all.totalBytes, view.filtered ? view.all.matchingBytes : 0,
                                                 view.model.volumeTotalBytes, view.model.volumeFreeBytes)
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: places.implicitHeight + 24
            radius: 14
            color: Theme.card
            border.width: 1
            border.color: Theme.border
            Column {
                id: places
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                Repeater {
                    model: view.model.groups
                    delegate: ItemDelegate {
                        id: place
                        required property string categoryId
                        required property string title
                        required property double shownBytes
                        required property bool dimmed
                        width: places.width
                        height: 36
                        onClicked: view.open(categoryId)
                        background: Rectangle {
                            radius: 8
                            color: place.hovered ? Theme.fill : "transparent"
                        }
                        contentItem: RowLayout {
                            spacing: 10
                            TokenView { categoryID: place.categoryId; isActive: false; size: Qt.size(24, 20) }
                            Text {
                                Layout.fillWidth: true
                                text: place.categoryId === "project-artifacts" ? "Project folders" : place.title
                                elide: Text.ElideRight
                                font.pointSize: Theme.pt(13)
                                color: place.dimmed ? Theme.textTertiary : Theme.textPrimary
                            }
                            Text {
                                text: place.shownBytes > 0 ? Format.formatBytes(place.shownBytes) : "—"
                                font.pointSize: Theme.pt(12.5)
                                color: Theme.textSecondary
                            }
                        }
                    }
                }
            }
        }
    }
}
