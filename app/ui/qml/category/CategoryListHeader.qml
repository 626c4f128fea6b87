import QtQuick
import QtQuick.Layouts
import Sorvane.App

// Everything above a category's rows: the header, the filter bar, the banner or the
// shared-cache note, the column headers, and the text for an empty list.
ColumnLayout {
    id: header
    required property CleanerModel model
    required property FindingLists lists
    required property string categoryId
    required property bool filtered
    required property bool tracks
    required property bool compact
    readonly property string threshold: Thresholds.label(model.preferences.unusedDays)

    spacing: 0

    CategoryHeader {
        Layout.fillWidth: true
        Layout.bottomMargin: 16
        lists: header.lists
        categoryId: header.categoryId
        // The age filter leaves a category without activity dates whole, so its count
        // line speaks of all of it.
        filtered: header.filtered && header.tracks
    }
    FilterBar {
        Layout.fillWidth: true
        Layout.bottomMargin: 12
        model: header.model
        lists: header.lists
    }
    SelectBanner {
        Layout.fillWidth: true
        Layout.bottomMargin: 12
        visible: header.filtered && header.tracks && header.lists.selectableMatchCount > 0
        lists: header.lists
        label: Texts.itemCount(header.lists.selectableMatchCount)
        suffix: "unused for " + header.threshold + "+"
        lockedInGit: header.lists.lockedInGitCount
    }
    UndatedCategoryNote {
        Layout.fillWidth: true
        Layout.bottomMargin: 12
        visible: header.filtered && !header.tracks
    }
    ColumnHeaders {
        Layout.fillWidth: true
        visible: !header.compact
    }
    Text {
        objectName: "emptyText"
        Layout.fillWidth: true
        Layout.topMargin: 20
        Layout.bottomMargin: 20
        visible: header.lists.matchingCount === 0 && (!header.filtered || header.tracks)
        text: !header.filtered ? "Nothing found."
              : "Nothing here has been unused for " + header.threshold.toLowerCase() + " or more."
        wrapMode: Text.Wrap
        font.pointSize: Theme.pt(13)
        color: Theme.textSecondary
    }
}
