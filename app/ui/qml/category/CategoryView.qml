import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// One category: its header, the age and selection controls, the items that pass the age
// filter (built lazily as they scroll into view), the undated items apart and dimmed, and
// how many the filter hides. One row's details are open at a time.
Item {
    id: view
    objectName: "categoryView"
    required property CleanerModel model
    required property string categoryId
    readonly property FindingLists lists: model.listsFor(categoryId)
    readonly property bool filtered: model.preferences.unusedDays !== null && model.preferences.unusedDays !== undefined
    readonly property bool tracks: lists.tracksActivity
    readonly property string expandedID: state.expandedID
    readonly property real listWidth: list.width
    readonly property bool compact: listWidth < 860
    property alias list: list

    function toggleExpanded(id) {
        state.expandedID = state.expandedID === id ? "" : id
    }

    QtObject {
        id: state
        property string expandedID: ""
    }
    onCategoryIdChanged: {
        state.expandedID = ""
        list.keepsTop = true
        list.toTop()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    ListView {
        id: list
        objectName: "findingList"
        anchors.fill: parent
        leftMargin: 24
        rightMargin: 24
        topMargin: 24
        bottomMargin: 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 400
        reuseItems: true
        ScrollBar.vertical: ScrollBar { Accessible.name: "Items" }
        // A category opens at its top. Its header settles its height only as its lines are
        // laid out, and the list would keep the first row in place and push the header up
        // out of sight: while nobody has scrolled, the header's top stays in view.
        property bool keepsTop: true
        property bool placing: false
        function toTop() {
            placing = true
            forceLayout()
            contentY = originY - topMargin
            placing = false
        }
        onContentYChanged: if (!placing) keepsTop = contentY <= originY - topMargin + 0.5
        Connections {
            target: list.headerItem
            function onHeightChanged() {
                if (list.keepsTop)
                    list.toTop()
            }
        }
        // The matching rows, then the undated ones under their own heading: all built
        // only as they scroll into view.
        model: view.lists.rows
        section.property: "undated"
        section.criteria: ViewSection.FullString
        // The list shows and hides section items itself, so the heading sits inside one
        // that is empty for the matching rows.
        section.delegate: Item {
            // The section's text comes in as a context property on Qt 6.4.
            readonly property bool undated: String(section) === "true"
            width: list.width - list.leftMargin - list.rightMargin
            height: undated ? heading.implicitHeight : 0
            NoActivityHeader {
                id: heading
                objectName: parent.undated ? "noActivityHeader" : ""
                width: parent.width
                visible: parent.undated
                count: view.lists.undatedCount
            }
        }

        header: CategoryListHeader {
            width: list.width - list.leftMargin - list.rightMargin
            model: view.model
            lists: view.lists
            categoryId: view.categoryId
            filtered: view.filtered
            tracks: view.tracks
            compact: view.compact
        }

        // A new threshold, sort order or "Clear filter" moves the rows that stay, fades in
        // those that come and fades out those that go. A row that comes fades in by itself
        // rather than through the list's add transition: the list places a row that arrives
        // through that transition by the height it had then, and a note that wraps only once
        // the row has its width would then run over the next row.
        readonly property int moveDuration: Motion.reduced ? 0 : 200
        remove: Transition {
            NumberAnimation { property: "appear"; to: 0; duration: list.moveDuration; easing.type: Easing.OutCubic }
        }
        move: Transition {
            NumberAnimation { property: "y"; duration: list.moveDuration; easing.type: Easing.OutCubic }
        }
        displaced: Transition {
            NumberAnimation { property: "y"; duration: list.moveDuration; easing.type: Easing.OutCubic }
            // A row whose fade was cut short by the next change still ends fully drawn.
            NumberAnimation { property: "appear"; to: 1; duration: list.moveDuration; easing.type: Easing.OutCubic }
        }

        delegate: FindingRow {
            // Its share of a fade in or out.
            property real appear: 1
            width: list.width - list.leftMargin - list.rightMargin
            opacity: (undated ? 0.6 : 1) * appear
            ListView.onReused: appear = 1
            ListView.onAdd: fadeIn.restart()
            NumberAnimation on appear {
                id: fadeIn
                running: false
                from: 0
                to: 1
                duration: list.moveDuration
                easing.type: Easing.OutCubic
            }
            model: view.model
            compact: view.compact
            isExpanded: view.expandedID === id
            onToggleExpanded: view.toggleExpanded(id)
        }

        footer: CategoryListFooter {
            width: list.width - list.leftMargin - list.rightMargin
            model: view.model
            lists: view.lists
            filtered: view.filtered
        }
    }
}
