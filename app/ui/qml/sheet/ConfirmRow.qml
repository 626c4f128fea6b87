import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// One item of the clean sheet: what it is and what cleaning does to it, its exclusive
// size, and while cleaning its live status.
Item {
    id: row
    required property string title
    required property string kindLabel
    required property string risk
    required property var notes
    required property string actionSummary
    required property double exclusiveBytes
    // The item's clean status; "" (not started) reads as pending.
    required property string status
    property bool isCleaning: false

    readonly property string itemStatus: status.length > 0 ? status : "pending"
    readonly property string note: SheetTexts.confirmNote(risk, notes)
    readonly property bool cleaned: itemStatus === "cleaned"
    readonly property int duration: Motion.reduced ? 0 : 250

    implicitHeight: layout.implicitHeight + 18
    Accessible.role: Accessible.ListItem
    // row.title: inside the row, `title` is the Text that shows it.
    Accessible.name: row.title + ", " + Texts.formatBytes(row.exclusiveBytes)
                     + (row.isCleaning ? ", " + row.itemStatus : "")
    Accessible.description: row.actionSummary

    Rectangle {
        anchors.fill: parent
        color: row.itemStatus === "running" ? Theme.accentSoft : Theme.transparent
        Behavior on color { ColorAnimation { duration: row.duration; easing.type: Easing.OutCubic } }
    }
    Rectangle {
        width: parent.width
        height: 1
        color: Theme.border
    }

    Item {
        id: layout
        anchors { left: parent.left; right: parent.right; leftMargin: 16; rightMargin: 16
                  verticalCenter: parent.verticalCenter }
        implicitHeight: Math.max(texts.implicitHeight, 16)
        opacity: row.cleaned ? 0.5 : 1
        Behavior on opacity { NumberAnimation { duration: row.duration; easing.type: Easing.OutCubic } }

        Item {
            id: statusMark
            objectName: "statusMark"
            visible: row.isCleaning
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                anchors.centerIn: parent
                visible: row.itemStatus === "pending"
                width: 12
                height: 12
                radius: 6
                color: Theme.transparent
                border.width: 1.5
                border.color: Theme.textTertiary
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: row.itemStatus === "running"
                running: visible
                width: 16
                height: 16
                padding: 0
                palette.dark: Theme.accentText
            }
            Symbol {
                anchors.centerIn: parent
                readonly property bool shown: row.itemStatus === "cleaned" || row.itemStatus === "partial"
                                              || row.itemStatus === "skipped"
                name: row.itemStatus === "cleaned" ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
                size: 14
                color: row.itemStatus === "skipped" ? Theme.danger
                     : row.itemStatus === "partial" ? Theme.riskColor("review")
                                                    : Theme.riskColor("safe")
                opacity: shown ? 1 : 0
                scale: shown ? 1 : 0.5
                Behavior on opacity { NumberAnimation { duration: row.duration } }
                Behavior on scale { NumberAnimation { duration: row.duration; easing.type: Easing.OutBack } }
            }
        }

        Column {
            id: texts
            anchors.left: statusMark.visible ? statusMark.right : parent.left
            anchors.leftMargin: statusMark.visible ? 12 : 0
            anchors.right: bytes.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            // Title, kind and note on one baseline; the title gives way last.
            Item {
                width: parent.width
                height: title.implicitHeight
                Text {
                    id: title
                    objectName: "confirmTitle"
                    width: Math.min(implicitWidth, parent.width)
                    text: row.title
                    elide: Text.ElideRight
                    font.pointSize: Theme.pt(13.5)
                    font.weight: Font.DemiBold
                    font.strikeout: row.cleaned
                    color: row.cleaned ? Theme.textTertiary : Theme.textPrimary
                }
                Text {
                    id: kind
                    x: title.width + 6
                    width: Math.max(0, Math.min(implicitWidth, parent.width - x))
                    anchors.baseline: title.baseline
                    visible: row.kindLabel.length > 0 && width > 0
                    text: row.kindLabel
                    elide: Text.ElideRight
                    font.family: Theme.monoFamily
                    font.pointSize: Theme.pt(11)
                    color: Theme.textTertiary
                }
                Text {
                    objectName: "confirmNote"
                    x: kind.visible ? kind.x + kind.width + 6 : title.width + 6
                    width: Math.max(0, parent.width - x)
                    anchors.baseline: title.baseline
                    visible: row.note.length > 0 && width > 0
                    text: row.note
                    elide: Text.ElideRight
                    font.pointSize: Theme.pt(12)
                    color: Theme.textSecondary
                }
            }
            Rectangle {
                width: Math.min(summary.implicitWidth + 16, parent.width)
                height: summary.implicitHeight + 6
                radius: 6
                color: Theme.fill
                clip: true
                Text {
                    id: summary
                    objectName: "actionSummary"
                    x: 8
                    width: parent.width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.actionSummary
                    elide: Text.ElideRight
                    font.family: Theme.monoFamily
                    font.pointSize: Theme.pt(11.5)
                    color: Theme.textSecondary
                }
            }
        }

        Text {
            id: bytes
            objectName: "confirmBytes"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 76
            horizontalAlignment: Text.AlignRight
            text: Texts.formatBytes(row.exclusiveBytes)
            font.pointSize: Theme.pt(13.5)
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
    }
}
