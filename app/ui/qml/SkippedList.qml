import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// The items a clean left alone, each with why and, where the desktop can help, the one
// step that fixes it. Scrolls when it is taller than the room it gets.
Rectangle {
    id: list
    required property OutcomeListModel skipped

    implicitHeight: heading.height + rows.contentHeight
    radius: 12
    color: Theme.card
    border.width: 1
    border.color: Theme.border
    clip: true

    Text {
        id: heading
        objectName: "skippedHeading"
        x: 18
        width: parent.width - 36
        height: implicitHeight + 24
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.StyledText
        text: "<b>" + Format.skippedHeading(list.skipped.count) + "</b><font color=\""
              + Theme.textSecondary + "\"> \u00b7 nothing was changed for them</font>"
        elide: Text.ElideRight
        font.pointSize: Theme.pt(13.5)
        color: Theme.textPrimary
    }

    ListView {
        id: rows
        objectName: "skippedRows"
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom }
        model: list.skipped
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: SkippedRow {
            width: rows.width
        }
    }
}
