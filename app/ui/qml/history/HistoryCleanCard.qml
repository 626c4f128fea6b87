import QtQuick
import QtQuick.Layouts
import Sorvane.App

// One clean: when it ran, which program ran it, what it freed and what of it is in the
// Trash still, above its items in the order they ended.
Rectangle {
    id: card
    required property string dateText
    required property string programText
    required property double freedBytes
    required property double trashedBytes
    required property int itemCount
    required property HistoryItemListModel items
    required property HistorySession history

    implicitHeight: header.height + rows.implicitHeight
    radius: 12
    color: Theme.card
    border.width: 1
    border.color: Theme.border
    Accessible.role: Accessible.Grouping
    Accessible.name: dateText + ", " + programText + ", " + Texts.formatBytes(freedBytes) + " freed"
                     + (trashedBytes > 0 ? ", " + Texts.formatBytes(trashedBytes) + " in the Trash" : "")

    RowLayout {
        id: header
        x: 18
        width: parent.width - 36
        height: 46
        spacing: 6
        Text {
            objectName: "cleanDate"
            text: card.dateText
            font.pointSize: Theme.pt(13.5)
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            Layout.fillWidth: true
            text: "\u00b7 " + card.programText + " \u00b7 " + Texts.itemCount(card.itemCount)
            elide: Text.ElideRight
            font.pointSize: Theme.pt(12.5)
            color: Theme.textSecondary
        }
        Text {
            objectName: "cleanFreed"
            textFormat: Text.StyledText
            text: "<b>" + Texts.formatBytes(card.freedBytes) + "</b><font color=\""
                  + Theme.textSecondary + "\"> freed</font>"
                  + (card.trashedBytes > 0
                     ? "<font color=\"" + Theme.textSecondary + "\"> \u00b7 </font><b>"
                       + Texts.formatBytes(card.trashedBytes) + "</b><font color=\""
                       + Theme.textSecondary + "\"> in the Trash</font>"
                     : "")
            font.pointSize: Theme.pt(12.5)
            color: Theme.textPrimary
        }
    }

    Column {
        id: rows
        anchors { left: parent.left; right: parent.right; top: header.bottom }
        Repeater {
            model: card.items
            delegate: HistoryItemRow {
                width: rows.width
                history: card.history
            }
        }
    }
}
