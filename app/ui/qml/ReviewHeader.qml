import QtQuick
import QtQuick.Layouts
import Sorvane.App

// The review's summary: how many items, what they free, and how that splits by risk.
ColumnLayout {
    id: header
    required property CleanerModel model
    required property var groups // [{risk, count, bytes}]
    readonly property double planned: model.plannedBytes

    spacing: 10

    Text {
        objectName: "reviewTitle"
        text: "Clean " + Format.itemCount(header.model.cleanItems.count) + "?"
        font.pointSize: Theme.pt(18)
        font.weight: Font.DemiBold
        color: Theme.textPrimary
    }
    Text {
        objectName: "reviewSubtitle"
        Layout.fillWidth: true
        textFormat: Text.StyledText
        text: "Frees about <font color=\"" + Theme.textPrimary + "\"><b>"
              + Format.formatBytes(header.planned) + "</b></font>. Review what happens to each one."
        wrapMode: Text.WordWrap
        font.pointSize: Theme.pt(13)
        color: Theme.textSecondary
    }

    // One capsule per risk, as wide as its share of the bytes.
    Item {
        id: breakdown
        objectName: "riskBreakdown"
        Layout.fillWidth: true
        Layout.topMargin: 4
        implicitHeight: 8
        readonly property real available: width - 3 * Math.max(0, header.groups.length - 1)
        Row {
            spacing: 3
            Repeater {
                model: header.groups.length
                Rectangle {
                    required property int index
                    readonly property var group: header.groups[index] ?? {risk: "safe", bytes: 0}
                    width: Math.max(6, breakdown.available * group.bytes / Math.max(header.planned, 1))
                    height: 8
                    radius: 4
                    color: Theme.riskColor(group.risk)
                }
            }
        }
    }

    Row {
        objectName: "riskLegend"
        spacing: 16
        Repeater {
            model: header.groups.length
            Row {
                required property int index
                readonly property var group: header.groups[index] ?? {risk: "safe", count: 0, bytes: 0}
                spacing: 5
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: Theme.riskSymbol(parent.group.risk)
                    size: 9
                    weight: Font.Bold
                    color: Theme.riskColor(parent.group.risk)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.group.count + " " + parent.group.risk + " \u00b7 " + Format.formatBytes(parent.group.bytes)
                    font.pointSize: Theme.pt(12)
                    color: Theme.textSecondary
                }
            }
        }
    }
}
