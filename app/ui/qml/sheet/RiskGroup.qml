import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// The clean items of one risk: a header with the risk, what it means and the group's
// size, a row per item, and for careful items the acknowledgement the clean waits for.
Rectangle {
    id: group
    required property FindingListModel items
    required property string risk
    required property int count
    required property double bytes
    property bool isCleaning: false
    property bool acknowledged: false
    signal toggleAcknowledged()

    readonly property bool careful: risk === "careful"
    readonly property string riskTitle: risk.charAt(0).toUpperCase() + risk.slice(1)
    readonly property string explanation: risk === "safe" ? "regenerated automatically"
                                        : risk === "review" ? "regenerable, but slow to rebuild"
                                        : "may hold data you can\u2019t get back"

    // The row of the item with this identity, or null.
    function rowFor(id) {
        return rows.itemAt(filter.rowOf(id))
    }

    objectName: "riskGroup_" + risk
    implicitHeight: column.implicitHeight
    radius: 12
    color: careful ? Theme.riskTint("careful") : Theme.card
    border.width: careful ? 1.5 : 1
    border.color: careful ? Theme.danger : Theme.border
    clip: true

    Column {
        id: column
        width: parent.width

        RowLayout {
            x: 16
            width: parent.width - 32
            height: implicitHeight + 24
            spacing: 8
            Symbol {
                name: Theme.riskSymbol(group.risk)
                size: 10
                weight: Font.Bold
                color: Theme.riskColor(group.risk)
            }
            Text {
                text: group.riskTitle
                font.pointSize: Theme.pt(13.5)
                font.weight: Font.DemiBold
                color: Theme.riskColor(group.risk)
            }
            Text {
                Layout.fillWidth: true
                text: group.explanation
                elide: Text.ElideRight
                font.pointSize: Theme.pt(13)
                color: Theme.textSecondary
            }
            Text {
                objectName: "groupBytes"
                text: Texts.formatBytes(group.bytes)
                font.pointSize: Theme.pt(13.5)
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
        }

        Repeater {
            id: rows
            model: RiskFilter {
                id: filter
                sourceModel: group.items
                risk: group.risk
            }
            ConfirmRow {
                required property var model
                readonly property string itemId: model.id
                objectName: "confirmRow_" + itemId
                width: column.width
                isCleaning: group.isCleaning
            }
        }

        Item {
            objectName: "acknowledgement"
            visible: group.careful && !group.isCleaning
            width: parent.width
            height: ackRow.implicitHeight + 20
            Accessible.role: Accessible.CheckBox
            Accessible.name: ackText.text
            Accessible.checkable: true
            Accessible.checked: group.acknowledged
            Accessible.onPressAction: group.toggleAcknowledged()

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.border
            }
            TapHandler {
                onTapped: group.toggleAcknowledged()
            }
            RowLayout {
                id: ackRow
                x: 12
                width: parent.width - 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                CheckboxView {
                    objectName: "acknowledgementBox"
                    isOn: group.acknowledged
                    onActivated: group.toggleAcknowledged()
                }
                Text {
                    id: ackText
                    objectName: "acknowledgementText"
                    Layout.fillWidth: true
                    text: SheetTexts.acknowledgement(group.count)
                    elide: Text.ElideRight
                    font.pointSize: Theme.pt(13)
                    font.weight: Font.Medium
                    color: Theme.textPrimary
                }
            }
        }
    }
}
