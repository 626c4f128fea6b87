import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// The left column: the logo, the overview and history rows, the active age filter, the
// sections with their categories, and the disk summary at the foot.
Rectangle {
    id: sidebar
    objectName: "sidebar"
    required property CleanerModel model
    required property ContentState state
    // Whether the sections, and their categories, have their rows yet.
    property bool showsSections: true
    property bool showsCategories: true
    readonly property bool filtered: model.preferences.unusedDays !== null && model.preferences.unusedDays !== undefined

    color: Theme.background

    Item {
        id: logoBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        Symbol {
            anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
            name: "Logo"
            size: 18
            color: Theme.textPrimary
            Accessible.ignored: false
            Accessible.role: Accessible.Graphic
            Accessible.name: "Sorvane"
        }
    }

    Flickable {
        id: scroller
        anchors { left: parent.left; right: parent.right; top: logoBar.bottom; bottom: summary.top }
        contentHeight: rows.implicitHeight + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOff; Accessible.name: "Sidebar" }

        Column {
            id: rows
            x: 10
            y: 8
            width: scroller.width - 20
            spacing: 2

            SidebarPageRow {
                objectName: "overviewRow"
                width: rows.width
                state: sidebar.state
                page: "overview"
                title: "Overview"
                symbol: "chart.bar.fill"
            }
            SidebarPageRow {
                objectName: "historyRow"
                width: rows.width
                state: sidebar.state
                page: "history"
                title: "History"
                symbol: "clock.arrow.circlepath"
            }
            Item { width: 1; height: 8 }

            // The active age filter.
            Item {
                objectName: "ageFilterLabel"
                width: rows.width
                height: sidebar.filtered ? filterLabel.implicitHeight + 6 : 0
                opacity: sidebar.filtered ? 1 : 0
                clip: true
                Behavior on height { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
                Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
                RowLayout {
                    id: filterLabel
                    x: 10
                    spacing: 6
                    Symbol {
                        name: "clock"
                        size: 12
                        weight: Font.DemiBold
                        color: Theme.accentText
                    }
                    Text {
                        text: sidebar.filtered ? "Unused " + Math.round(sidebar.model.preferences.unusedDays) + "+ days" : ""
                        font.pointSize: Theme.pt(12)
                        font.weight: Font.DemiBold
                        color: Theme.accentText
                    }
                }
            }

            // When a new age filter or a new report reorders the sections, those that make
            // room glide to their new places; those that move past them or come new appear
            // in theirs once the way is clear, so no title is drawn over another.
            ListView {
                id: sections
                objectName: "sidebarSections"
                width: rows.width
                height: contentHeight
                interactive: false
                // A step too small to see: changing it makes the list place every section again.
                property bool nudged: false
                function placeAgain() { nudged = !nudged }
                spacing: rows.spacing + (nudged ? 0.001 : 0)
                model: sidebar.showsSections ? sidebar.model.sidebarSections : null
                move: SidebarReplace { onEnded: Qt.callLater(sections.placeAgain) }
                add: SidebarReplace { onEnded: Qt.callLater(sections.placeAgain) }
                displaced: SidebarMove { onEnded: Qt.callLater(sections.placeAgain) }
                delegate: SidebarSection {
                    width: rows.width
                    model: sidebar.model
                    state: sidebar.state
                    filtered: sidebar.filtered
                    showsCategories: sidebar.showsCategories
                }
            }
        }
    }

    SidebarDiskSummary {
        id: summary
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        visible: sidebar.model.scanSession.hasReport
        height: visible ? implicitHeight : 0
        model: sidebar.model
        filtered: sidebar.filtered
    }
}
