import QtQuick
import QtQuick.Layouts
import Sorvane.App

// The volume: free space, its size, the disk bar and a legend of the bar's four parts.
Card {
    id: card
    objectName: "diskCard"
    required property CleanerModel model
    required property double cleanable
    required property double matching
    required property bool filtered

    readonly property var segments: Theme.diskSegments(cleanable, matching, model.scanSession.volumeTotalBytes,
                                                       model.scanSession.volumeFreeBytes)
    readonly property var free: Texts.splitBytes(model.scanSession.volumeFreeBytes)

    ColumnLayout {
        width: parent.width
        spacing: 0
        Overline { text: "Your disk" }
        RowLayout {
            Layout.topMargin: 14
            spacing: 6
            Text {
                objectName: "diskFreeNumber"
                // Both ends of the row sit on one baseline.
                Layout.alignment: Qt.AlignBaseline
                text: card.free[0]
                font.pointSize: Theme.pt(40)
                font.weight: Font.DemiBold
                font.letterSpacing: -1
                color: Theme.textPrimary
            }
            Text {
                objectName: "diskFreeUnit"
                Layout.alignment: Qt.AlignBaseline
                text: card.free[1] + " free"
                font.pointSize: Theme.pt(17)
                font.weight: Font.Medium
                color: Theme.textSecondary
            }
        }
        Text {
            text: "of " + Texts.formatBytes(card.model.scanSession.volumeTotalBytes)
            font.pointSize: Theme.pt(13)
            color: Theme.textSecondary
        }
        DiskBar {
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.bottomMargin: 20
            height: 12
            segments: card.segments
        }
        ColumnLayout {
            objectName: "diskLegend"
            Layout.fillWidth: true
            spacing: 8
            // A fixed set of rows whose texts follow the threshold, so a new threshold
            // updates them in place.
            Repeater {
                model: 4
                delegate: RowLayout {
                    id: legendRow
                    required property int index
                    readonly property bool unused: index === 2
                    readonly property string label: unused
                        ? "Unused " + Thresholds.label(card.model.preferences.unusedDays).toLowerCase() + (card.filtered ? "+" : "")
                        : ["System, apps, files", "Freeable, in use", "", "Free"][index]
                    property double animated: card.segments[index].bytes
                    Behavior on animated { NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }
                    objectName: "legend-" + index
                    Layout.fillWidth: true
                    spacing: 10
                    Rectangle {
                        implicitWidth: 9
                        implicitHeight: 9
                        radius: 2
                        color: card.segments[legendRow.index].color
                    }
                    Text {
                        objectName: "legendLabel"
                        Layout.fillWidth: true
                        text: legendRow.label
                        elide: Text.ElideRight
                        font.pointSize: Theme.pt(12.5)
                        color: legendRow.unused ? Theme.accentText : Theme.textSecondary
                    }
                    Text {
                        objectName: "legendFigure"
                        text: !legendRow.unused || card.filtered ? Texts.formatBytes(legendRow.animated) : "—"
                        font.pointSize: Theme.pt(12.5)
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                    }
                }
            }
        }
    }
}
