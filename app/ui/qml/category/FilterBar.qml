import QtQuick
import QtQuick.Layouts
import Sorvane.App

// The category's age filter and sort order, and the buttons that select what is listed:
// side by side when they fit, else the buttons under the chips.
GridLayout {
    id: bar
    objectName: "filterBar"
    required property CleanerModel model
    required property FindingLists lists
    readonly property bool sideBySide: chips.implicitWidth + 12 + buttons.implicitWidth <= width

    // A layout is no wider than its children ask by default; this one takes what it gets,
    // so that it can tell whether they fit side by side.
    Layout.maximumWidth: Number.POSITIVE_INFINITY
    columns: sideBySide ? 3 : 1
    columnSpacing: 8
    rowSpacing: 10

    FilterChipRow {
        id: chips
        model: bar.model
        lists: bar.lists
    }
    Item {
        visible: bar.sideBySide
        Layout.fillWidth: true
        Layout.minimumWidth: 12
    }
    RowLayout {
        id: buttons
        spacing: 8
        ListActionButtonStyle {
            objectName: "selectSafeButton"
            plain: false
            text: "Select safe"
            onClicked: bar.lists.selectSafe()
        }
        ListActionButtonStyle {
            objectName: "selectAllButton"
            plain: false
            text: "Select all"
            onClicked: bar.lists.selectMatching()
        }
        ListActionButtonStyle {
            objectName: "deselectButton"
            plain: true
            text: "Deselect"
            enabled: bar.lists.matchingSelectedCount > 0
            onClicked: bar.lists.deselectMatching()
        }
    }
}
