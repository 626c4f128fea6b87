import QtQuick
import Sorvane.App

// How the window lists what a scan found: the age threshold and the sort order, the same
// choices as the Filter menu's, written to the preferences as they are made.
Column {
    id: section
    required property CleanerModel model

    spacing: 8

    Overline {
        text: "Listing"
    }
    Card {
        width: parent.width
        padding: 18
        Column {
            width: parent.width
            SettingRow {
                width: parent.width
                title: "Unused for at least"
                detail: "What the overview and the lists count as unused. Whatever has no activity date is listed at any age."
                stacked: true
                ThresholdSegments {
                    objectName: "preferencesThreshold"
                    model: section.model
                }
            }
            CardDivider {}
            SettingRow {
                width: parent.width
                title: "Sort lists by"
                SegmentedControl {
                    objectName: "preferencesSort"
                    name: "sortOrder"
                    accessibleName: "Sort lists by"
                    options: SortOrders.all().map(order => ({ value: order, label: SortOrders.label(order) }))
                    current: section.model.preferences.sortOrder
                    onChose: value => section.model.preferences.sortOrder = value
                }
            }
        }
    }
}
