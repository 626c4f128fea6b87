import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// The age threshold as a chip with a pull-down menu, where the segments do not fit: "Any
// age", the presets and "Custom…", which opens the custom-days popover under the chip.
Button {
    id: control
    // Qt 6.4 gives a screen reader's press of a button no effect of its own.
    Accessible.onPressAction: if (control.enabled) control.action ? control.action.trigger(control) : control.clicked()
    required property CleanerModel model
    property bool editingCustom: false

    readonly property var days: model.preferences.unusedDays
    readonly property bool hasDays: days !== null && days !== undefined

    function choose(value) {
        if (value === control.days || (value === null && !control.hasDays))
            return
        control.model.preferences.unusedDays = value
    }

    padding: 0
    horizontalPadding: 0
    verticalPadding: 0
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    onClicked: menu.openBelow()
    onEditingCustomChanged: editingCustom ? popover.open() : popover.close()

    Accessible.role: Accessible.ButtonMenu
    Accessible.name: Thresholds.filterChipText(days)

    contentItem: FilterChipLabel {
        text: Thresholds.filterChipText(control.days)
        isActive: control.hasDays
        FocusRing {
            shown: control.visualFocus
            controlRadius: parent.radius
        }
    }
    background: null

    PullDownMenu {
        id: menu
        objectName: "thresholdMenu"
        PullDownMenuItem {
            objectName: "threshold-any"
            text: "Any age"
            onTriggered: control.choose(null)
        }
        Instantiator {
            model: Thresholds.presets()
            delegate: PullDownMenuItem {
                required property int modelData
                objectName: "threshold-" + modelData
                text: Thresholds.label(modelData) + "+"
                onTriggered: control.choose(modelData)
            }
            onObjectAdded: (index, item) => menu.insertItem(index + 1, item)
            onObjectRemoved: (index, item) => menu.removeItem(item)
        }
        PullDownMenuSeparator {}
        PullDownMenuItem {
            objectName: "threshold-custom"
            text: "Custom\u2026"
            onTriggered: control.editingCustom = true
        }
    }

    CustomDaysPopover {
        id: popover
        objectName: "customDaysPopover"
        parent: control
        model: control.model
        lists: null
        onClosed: control.editingCustom = false
    }
}
