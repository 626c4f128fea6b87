import QtQuick
import Sorvane.App

// Finding rows in their main states on one page, for the screenshots: the first rows of
// the report in the wide layout (the second one expanded), then the same rows in the
// compact layout (the third one expanded). The first selectable row is selected when the
// page appears, so both looks show.
Rectangle {
    id: gallery
    required property CleanerModel model
    readonly property FindingLists lists: model.listsFor("")
    property int rowCount: 5

    implicitWidth: 1000
    implicitHeight: page.implicitHeight + 48
    color: Theme.background

    Component.onCompleted: {
        if (model.selection.count > 0)
            return
        for (let i = 0; i < wideRows.count; ++i) {
            const row = wideRows.itemAt(i)
            if (row && row.selectable) {
                model.selection.toggle(row.id)
                return
            }
        }
    }

    Column {
        id: page
        x: 24
        y: 24
        width: gallery.width - 48
        spacing: 18

        Overline { text: "Wide rows" }
        Column {
            width: parent.width
            Repeater {
                id: wideRows
                model: gallery.lists.matching
                FindingRow {
                    required property int index
                    visible: index < gallery.rowCount
                    width: parent.width
                    model: gallery.model
                    isExpanded: index === 1
                    onToggleExpanded: isExpanded = !isExpanded
                }
            }
        }

        Overline { text: "Compact rows" }
        Column {
            width: Math.min(parent.width, 520)
            Repeater {
                model: gallery.lists.matching
                FindingRow {
                    required property int index
                    visible: index < gallery.rowCount
                    width: parent.width
                    model: gallery.model
                    compact: true
                    isExpanded: index === 2
                    onToggleExpanded: isExpanded = !isExpanded
                }
            }
        }
    }
}
