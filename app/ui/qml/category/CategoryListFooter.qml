import QtQuick
import QtQuick.Layouts
import Sorvane.App

// Below a category's rows: why the undated items are listed, and how many the filter
// hides.
ColumnLayout {
    id: footer
    required property CleanerModel model
    required property FindingLists lists
    required property bool filtered

    spacing: 0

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
            text: footer.lists.hiddenCount === 1 ? "1 item used more recently is hidden by the filter."
                                                : footer.lists.hiddenCount + " items used more recently are hidden by the filter."
            font.pointSize: Theme.pt(12)
            color: Theme.textTertiary
        }
        LinkButtonStyle {
            objectName: "clearFilterButton"
            text: "Clear filter"
            onClicked: footer.model.preferences.unusedDays = null
        }
    }
}
