import QtQuick
import QtQuick.Layouts
import Sorvane.App

// One item of a clean: how it went and why, where it was, and Put Back while it is in the
// Trash still, with the reason when putting it back failed.
Item {
    id: row
    required property string key
    required property string title
    required property string message
    required property string outcome
    required property double freedBytes
    required property double trashedBytes
    required property string homePath
    required property bool inTrash
    required property bool puttingBack
    required property bool putBack
    required property string putBackError
    required property string notChecked
    required property HistorySession history

    // ✓ cleaned, ◐ in part, ✗ skipped, – cancelled.
    readonly property string symbol: outcome === "cleaned" ? "checkmark"
                                   : outcome === "cancelled" ? "minus"
                                   : "exclamationmark.triangle.fill"
    readonly property color symbolColor: outcome === "cleaned" ? Theme.riskColor("safe")
                                       : outcome === "partial" ? Theme.riskColor("review")
                                       : outcome === "skipped" ? Theme.danger
                                       : Theme.textTertiary

    implicitHeight: layout.implicitHeight + 24
    Accessible.role: Accessible.ListItem
    Accessible.name: title + ": " + message

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.border
    }

    RowLayout {
        id: layout
        x: 18
        y: 12
        width: parent.width - 36
        spacing: 12
        Symbol {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 4
            Layout.preferredWidth: 12
            name: row.symbol
            size: row.outcome === "cleaned" ? 12 : 10
            weight: Font.DemiBold
            color: row.symbolColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 3
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "historyItemTitle"
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.ceil(titleWidth.advanceWidth) + 1
                    text: row.title
                    elide: Text.ElideRight
                    font.pointSize: Theme.pt(13.5)
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                Text {
                    objectName: "historyItemBytes"
                    Layout.alignment: Qt.AlignBaseline
                    visible: row.freedBytes > 0 || row.trashedBytes > 0
                    text: row.freedBytes > 0 ? Texts.formatBytes(row.freedBytes)
                                             : Texts.formatBytes(row.trashedBytes) + " in the Trash"
                    font.family: Theme.monoFamily
                    font.pointSize: Theme.pt(11.5)
                    color: Theme.textTertiary
                }
                Item { Layout.fillWidth: true }
                TextMetrics {
                    id: titleWidth
                    text: row.title
                    font.pointSize: Theme.pt(13.5)
                    font.weight: Font.DemiBold
                }
            }
            Text {
                objectName: "historyItemMessage"
                Layout.fillWidth: true
                text: row.message
                wrapMode: Text.WordWrap
                font.pointSize: Theme.pt(12.5)
                color: Theme.textSecondary
            }
            PathText {
                Layout.fillWidth: true
                text: row.homePath
            }
            Text {
                objectName: "putBackNote_" + row.homePath
                Layout.fillWidth: true
                Layout.topMargin: 2
                visible: row.putBack || row.putBackError.length > 0
                text: row.putBack ? "Put back at " + row.homePath : row.putBackError
                wrapMode: Text.WordWrap
                font.pointSize: Theme.pt(12)
                font.weight: Font.Medium
                color: row.putBack ? Theme.riskColor("safe") : Theme.danger
            }
            Text {
                objectName: "notChecked_" + row.homePath
                Layout.fillWidth: true
                Layout.topMargin: 2
                visible: row.notChecked.length > 0
                text: row.notChecked
                wrapMode: Text.WordWrap
                font.pointSize: Theme.pt(12)
                color: Theme.textSecondary
            }
        }
        CapsuleButtonStyle {
            objectName: "putBack_" + row.homePath
            Layout.alignment: Qt.AlignTop
            visible: row.inTrash
            kind: "sheetSecondary"
            symbol: "arrow.uturn.backward"
            text: row.puttingBack ? "Putting Back…" : "Put Back"
            help: "Move it from the Trash back to " + row.homePath
            enabled: row.history.canPutBack
            onClicked: row.history.putBack(row.key)
        }
    }
}
