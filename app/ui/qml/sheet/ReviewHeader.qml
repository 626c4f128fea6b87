import QtQuick
import QtQuick.Layouts
import Sorvane.App

// The review's summary: how many items, what they free, and how that splits by risk.
ColumnLayout {
    id: header
    required property CleanerModel model
    required property RiskGroupListModel groups
    readonly property double planned: model.cleanSession.plannedBytes

    spacing: 10

    Text {
        objectName: "reviewTitle"
        text: "Clean " + Texts.itemCount(header.model.cleanSession.items.count) + "?"
        font.pointSize: Theme.pt(18)
        font.weight: Font.DemiBold
        color: Theme.textPrimary
    }
    Text {
        objectName: "reviewSubtitle"
        Layout.fillWidth: true
        textFormat: Text.StyledText
        text: SheetTexts.reviewSubtitle(header.planned, header.model.cleanSession.plannedTrashedBytes,
                                    Theme.textPrimary)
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
        readonly property real available: width - 3 * Math.max(0, header.groups.count - 1)
        Row {
            spacing: 3
            Repeater {
                model: header.groups
                Rectangle {
                    required property string risk
                    required property double bytes
                    width: Math.max(6, breakdown.available * bytes / Math.max(header.planned, 1))
                    height: 8
                    radius: 4
                    color: Theme.riskColor(risk)
                }
            }
        }
    }

    Row {
        objectName: "riskLegend"
        spacing: 16
        Repeater {
            model: header.groups
            Row {
                required property string risk
                required property int count
                required property double bytes
                spacing: 5
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: Theme.riskSymbol(parent.risk)
                    size: 9
                    weight: Font.Bold
                    color: Theme.riskColor(parent.risk)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.count + " " + parent.risk + " \u00b7 " + Texts.formatBytes(parent.bytes)
                    font.pointSize: Theme.pt(12)
                    color: Theme.textSecondary
                }
            }
        }
    }
}
