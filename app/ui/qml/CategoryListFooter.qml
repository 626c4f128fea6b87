import QtQuick
import QtQuick.Layouts
import Sorvane.App

// Below a category's rows: the undated items, dimmed, with why they are listed, and how
// many the filter hides.
ColumnLayout {
    id: footer
    required property CleanerModel model
    required property FindingLists lists
    required property bool filtered
    required property bool compact
    required property string expandedID
    signal toggleExpanded(string id)

    spacing: 0

    NoActivityHeader {
        Layout.fillWidth: true
        visible: footer.lists.undatedCount > 0
        count: footer.lists.undatedCount
    }
    Repeater {
        model: footer.lists.undated
        delegate: FindingRow {
            Layout.fillWidth: true
            opacity: 0.6
            model: footer.model
            compact: footer.compact
            isExpanded: footer.expandedID === id
            onToggleExpanded: footer.toggleExpanded(id)
        }
    }
    NoActivityFooter {
        Layout.fillWidth: true
        Layout.topMargin: 10
        visible: footer.lists.undatedCount > 0
    }
    RowLayout {
        objectName: "hiddenRow"
        Layout.topMargin: 16
        visible: footer.filtered && footer.lists.hiddenCount > 0
        spacing: 6
        Text {
            objectName: "hiddenText"
            text: footer.lists.hiddenCount + " items used more recently are hidden by the filter."
            font.pointSize: Theme.pt(12)
            color: Theme.textTertiary
        }
        LinkButtonStyle {
            objectName: "clearFilterButton"
            text: "Clear filter"
            onClicked: footer.model.unusedDays = null
        }
    }
}
