import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// The filter and sort controls above a category's list: the age filter's chip and menu
// (each preset with what it would match in this category), a clear button while a
// threshold is set, a separator and the sort menu.
Row {
    id: row
    required property CleanerModel model
    required property FindingLists lists
    property bool editingCustom: false

    readonly property var days: model.preferences.unusedDays
    readonly property bool hasDays: days !== null && days !== undefined

    function choose(value) {
        if (value === row.days || (value === null && !row.hasDays))
            return
        row.model.preferences.unusedDays = value
    }
    function previewText(preview) {
        return preview.count + " \u00b7 " + Texts.formatBytes(preview.bytes)
    }

    spacing: 8
    onEditingCustomChanged: editingCustom ? popover.open() : popover.close()

    Button {
        id: filterChip
        Accessible.onPressAction: if (filterChip.enabled) filterChip.clicked()
        objectName: "filterChip"
        anchors.verticalCenter: parent.verticalCenter
        padding: 0
        horizontalPadding: 0
        verticalPadding: 0
        focusPolicy: Qt.StrongFocus
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        onClicked: filterMenu.openBelow()
        Accessible.role: Accessible.ButtonMenu
        Accessible.name: Thresholds.filterChipAccessibleName(row.days)
        contentItem: FilterChipLabel {
            text: Thresholds.filterChipText(row.days)
            isActive: row.hasDays
            FocusRing {
                shown: filterChip.visualFocus
                controlRadius: parent.radius
            }
        }
        background: null

        PullDownMenu {
            id: filterMenu
            objectName: "filterMenu"
            PullDownMenuHeader {
                text: "Unused for \u00b7 applies everywhere"
            }
            PullDownMenuItem {
                objectName: "filter-any"
                text: "Any age"
                checkable: true
                chosen: !row.hasDays
                onTriggered: row.choose(null)
            }
            Instantiator {
                model: Thresholds.presets()
                delegate: PullDownMenuItem {
                    id: preset
                    required property int modelData
                    readonly property ThresholdPreview preview: ThresholdPreview {
                        lists: row.lists
                        days: preset.modelData
                    }
                    objectName: "filter-" + modelData
                    text: Thresholds.label(modelData) + "+"
                    subtitle: row.previewText(preset.preview)
                    checkable: true
                    chosen: row.days === modelData
                    onTriggered: row.choose(modelData)
                }
                onObjectAdded: (index, item) => filterMenu.insertItem(index + 2, item)
                onObjectRemoved: (index, item) => filterMenu.removeItem(item)
            }
            PullDownMenuItem {
                objectName: "filter-customValue"
                visible: Thresholds.isCustom(row.days)
                text: Thresholds.label(row.days) + "+"
                checkable: true
                chosen: true
            }
            PullDownMenuSeparator {}
            PullDownMenuItem {
                objectName: "filter-custom"
                text: "Custom\u2026"
                indented: true
                onTriggered: row.editingCustom = true
            }
        }
    }

    Button {
        id: clear
        Accessible.onPressAction: if (clear.enabled) clear.clicked()
        objectName: "clearFilter"
        anchors.verticalCenter: parent.verticalCenter
        visible: row.hasDays
        implicitWidth: 22
        implicitHeight: 22
        padding: 0
        horizontalPadding: 0
        verticalPadding: 0
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        opacity: pressed ? 0.7 : 1
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        onClicked: row.model.preferences.unusedDays = null
        ToolTip.visible: hovered
        ToolTip.text: "Clear filter"
        ToolTip.delay: 600
        Accessible.role: Accessible.Button
        Accessible.name: "Clear filter"
        contentItem: Item {
            Symbol {
                anchors.centerIn: parent
                name: "xmark"
                size: 8
                weight: Font.Bold
                color: Theme.textSecondary
            }
        }
        background: Rectangle {
            radius: width / 2
            color: Theme.fill
            FocusRing {
                shown: clear.visualFocus
                controlRadius: parent.radius
            }
        }
    }

    Item {
        anchors.verticalCenter: parent.verticalCenter
        width: 9
        height: 18
        Rectangle {
            x: 4
            width: 1
            height: 18
            color: Theme.borderStrong
        }
    }

    SortMenu {
        objectName: "sortChip"
        anchors.verticalCenter: parent.verticalCenter
        model: row.model
    }

    CustomDaysPopover {
        id: popover
        objectName: "customDaysPopover"
        parent: filterChip
        model: row.model
        lists: row.lists
        onClosed: row.editingCustom = false
    }
}
