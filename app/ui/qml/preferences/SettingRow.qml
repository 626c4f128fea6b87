import QtQuick
import Sorvane.App

// One setting of a card: its title, with a line under it when it needs one, and its
// control (the row's child) at the trailing edge, or under the title when `stacked`.
// Positioned rather than laid out, so that wrapped lines always count at their width.
Item {
    id: row
    required property string title
    property string detail
    property bool stacked: false
    default property alias control: slot.data

    implicitHeight: stacked ? labels.height + 10 + slot.height
                            : Math.max(labels.height, slot.height)

    Column {
        id: labels
        width: row.stacked ? row.width : Math.max(0, row.width - slot.width - 16)
        y: row.stacked ? 0 : Math.round((row.height - height) / 2)
        spacing: 2
        Text {
            width: parent.width
            text: row.title
            wrapMode: Text.Wrap
            font.pointSize: Theme.pt(13.5)
            font.weight: Font.Medium
            color: row.enabled ? Theme.textPrimary : Theme.textTertiary
        }
        Text {
            width: parent.width
            visible: row.detail.length > 0
            text: row.detail
            wrapMode: Text.Wrap
            font.pointSize: Theme.pt(12)
            color: row.enabled ? Theme.textSecondary : Theme.textTertiary
        }
    }
    Item {
        id: slot
        width: childrenRect.width
        height: childrenRect.height
        x: row.stacked ? 0 : row.width - width
        y: row.stacked ? labels.height + 10 : Math.round((row.height - height) / 2)
    }
}
