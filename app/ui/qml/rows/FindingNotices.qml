import QtQuick
import Sorvane.App

// Under a finding's title: why it cannot be selected, when that is so, then its notes,
// each wrapping onto as many lines as it needs.
Column {
    id: notices
    required property Item row

    visible: row.notice.length > 0 || noteList.count > 0

    Text {
        objectName: "notice"
        width: parent.width
        visible: text.length > 0
        text: notices.row.notice
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pointSize: Theme.pt(12.5)
        color: Theme.textSecondary
    }
    Repeater {
        id: noteList
        model: notices.row.rowNotes
        Text {
            required property string modelData
            objectName: "note"
            width: notices.width
            text: modelData
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pointSize: Theme.pt(12)
            color: Theme.textSecondary
        }
    }
}
