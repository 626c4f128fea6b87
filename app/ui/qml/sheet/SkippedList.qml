import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// The items a clean left alone or cleaned only in part, each with why and, where the
// desktop can help, the one step that fixes it. Scrolls when it is taller than the room it
// gets.
Rectangle {
    id: list
    required property OutcomeListModel skipped
    property int partialCount: 0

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
        readonly property int skippedCount: list.skipped.count - list.partialCount
        text: "<b>" + SheetTexts.skippedHeading(skippedCount, list.partialCount) + "</b><font color=\""
              + Theme.textSecondary + "\"> \u00b7 " + SheetTexts.skippedNote(skippedCount, list.partialCount)
              + "</font>"
        elide: Text.ElideRight
        font.pointSize: Theme.pt(13.5)
        color: Theme.textPrimary
    }

    ListView {
        id: rows
        objectName: "skippedRows"
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom }
        model: list.skipped
        // The rows scroll under the heading, never over it.
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        // Always shown while some rows are out of sight, so it is plain there are more.
        ScrollBar.vertical: ScrollBar {
            policy: rows.interactive ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            Accessible.name: "Skipped items"
        }
        delegate: SkippedRow {
            width: rows.width
        }
    }
}
