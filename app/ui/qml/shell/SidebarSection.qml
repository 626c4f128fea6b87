import QtQuick
import Sorvane.App

// One section of the sidebar: its header row and, while expanded, its category rows,
// which fade and slide in from the top.
Column {
    id: section
    required property CleanerModel model
    required property ContentState state
    required property bool filtered
    // The section's row of the model's sidebar sections.
    required property string title
    required property int groupCount
    required property double bytes
    required property int selectedCount
    required property bool withoutDates
    property bool showsCategories: true

    readonly property bool expanded: state.expandedSections.indexOf(title) >= 0
    spacing: 2

    SidebarSectionRow {
        objectName: "section-" + section.title
        width: section.width
        title: section.title
        groupCount: section.groupCount
        bytes: section.bytes
        selectedCount: section.selectedCount
        withoutDates: section.withoutDates
        isExpanded: section.expanded
        onActivated: section.state.toggleSection(section.title)
    }

    Item {
        id: reveal
        width: section.width
        height: section.expanded ? categories.contentHeight + 6 : 0
        opacity: section.expanded ? 1 : 0
        // Hidden rows take no focus once the section has closed.
        visible: height > 0
        clip: true
        Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

        // When a new age filter or sort order reorders the rows, they make room and take
        // their new places as the sections do.
        ListView {
            id: categories
            width: parent.width
            height: contentHeight
            interactive: false
            y: section.expanded ? 0 : -Math.min(24, contentHeight)
            Behavior on y { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
            // A step too small to see: changing it makes the list place every row again.
            property bool nudged: false
            function placeAgain() { nudged = !nudged }
            spacing: 2 + (nudged ? 0.001 : 0)
            move: SidebarReplace { onEnded: Qt.callLater(categories.placeAgain) }
            add: SidebarReplace { onEnded: Qt.callLater(categories.placeAgain) }
            displaced: SidebarMove { onEnded: Qt.callLater(categories.placeAgain) }
            model: SectionGroups {
                groups: section.showsCategories ? section.model.groups : null
                section: section.title
            }
            delegate: SidebarCategoryRow {
                width: categories.width
                objectName: "category-" + categoryId
                filtered: section.filtered
                isActive: section.state.sidebarSelection === categoryId
                onActivated: section.state.sidebarSelection = categoryId
            }
        }
    }
}
