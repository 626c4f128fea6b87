import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// Every category, ranked, with a bar in proportion to the biggest; a click opens it.
Card {
    id: card
    objectName: "whereItIs"
    required property CleanerModel model
    required property FindingLists all
    required property bool filtered
    property var open: function(id) {}
    property bool showsRows: true


    ColumnLayout {
        width: parent.width
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 14
            spacing: 12
            Text {
                text: "Biggest overall"
                font.pointSize: Theme.pt(15)
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            Text {
                id: summary
                objectName: "whereSummary"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                textFormat: Text.StyledText
                text: Texts.counted(card.model.groups.count, "category", "categories") + " · up to <b><font color=\"" + Theme.textPrimary + "\">"
                      + Texts.formatBytes(card.all.totalBytes) + "</font></b> can be freed"
                font.pointSize: Theme.pt(12.5)
                fontSizeMode: Text.HorizontalFit
                minimumPointSize: Theme.pt(12.5 * 0.85)
                elide: Text.ElideRight
                color: Theme.textSecondary
                HoverHandler { id: summaryHover }
                ToolTip.visible: summaryHover.hovered
                ToolTip.delay: 600
                ToolTip.text: Texts.formatBytes(card.all.safeBytes) + " of it is safe to remove"
            }
        }

        Repeater {
            id: rows
            model: card.showsRows ? card.model.groups : null
            delegate: WhereItIsRow {
                Layout.fillWidth: true
                filtered: card.filtered
                scale: card.model.groups.largestTotalBytes
                onOpened: id => card.open(id)
            }
        }

        RowLayout {
            Layout.topMargin: 16
            spacing: 18
            LegendItem {
                label: "Unused " + Thresholds.label(card.model.preferences.unusedDays).toLowerCase()
                Rectangle { anchors.fill: parent; color: Theme.accent }
            }
            LegendItem {
                label: "Used more recently"
                Rectangle { anchors.fill: parent; color: Theme.diskFreeable }
            }
            LegendItem {
                label: "No activity data"
                HatchPattern { anchors.fill: parent }
            }
        }
    }

    component LegendItem: RowLayout {
        default property alias swatch: box.data
        property string label
        spacing: 6
        Rectangle {
            id: box
            implicitWidth: 10
            implicitHeight: 10
            radius: 2
            clip: true
            color: Theme.transparent
        }
        Text {
            text: parent.label
            font.pointSize: Theme.pt(12)
            color: Theme.textSecondary
        }
    }
}
