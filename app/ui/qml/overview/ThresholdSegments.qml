import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// The age threshold as a segmented control: "Any", the presets, and a custom segment that
// opens the custom-days popover (titled with the custom value while one is set). The
// chosen segment's tile slides to each new choice.
Rectangle {
    id: control
    required property CleanerModel model
    property bool editingCustom: false

    readonly property var days: model.preferences.unusedDays
    readonly property bool hasDays: days !== null && days !== undefined
    readonly property Item chosenSegment: {
        for (let i = 0; i < segments.children.length; ++i) {
            const child = segments.children[i]
            if (child.chosen)
                return child
        }
        return null
    }

    function choose(value) {
        if (value === control.days || (value === null && !control.hasDays))
            return
        control.model.preferences.unusedDays = value
    }

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: segments.implicitHeight + 4
    radius: 9
    color: Theme.fill
    border.width: 1
    border.color: Theme.border

    onEditingCustomChanged: editingCustom ? popover.open() : popover.close()

    Rectangle {
        id: shadow
        x: tile.x
        y: tile.y + 1
        width: tile.width
        height: tile.height
        radius: tile.radius
        visible: tile.visible
        color: Theme.segmentShadow
    }
    Rectangle {
        id: tile
        objectName: "chosenTile"
        visible: control.chosenSegment !== null
        x: control.chosenSegment ? segments.x + control.chosenSegment.x : 0
        y: segments.y
        width: control.chosenSegment ? control.chosenSegment.width : 0
        height: segments.height
        radius: 7
        color: Theme.segmentSelected
        Behavior on x {
            enabled: tile.width > 0
            NumberAnimation { duration: Theme.spring; easing.type: Easing.OutCubic }
        }
        Behavior on width {
            enabled: tile.width > 0
            NumberAnimation { duration: Theme.spring; easing.type: Easing.OutCubic }
        }
    }

    Row {
        id: segments
        x: 2
        y: 2
        spacing: 2
        Segment {
            objectName: "segment-any"
            text: "Any"
            chosen: !control.hasDays
            onClicked: control.choose(null)
        }
        Repeater {
            model: Thresholds.presets()
            Segment {
                required property int modelData
                objectName: "segment-" + modelData
                text: Thresholds.label(modelData)
                chosen: control.days === modelData
                onClicked: control.choose(modelData)
            }
        }
        Segment {
            id: customSegment
            objectName: "segment-custom"
            text: Thresholds.customSegmentTitle(control.days)
            chosen: Thresholds.isCustom(control.days)
            onClicked: control.editingCustom = true
        }
    }

    CustomDaysPopover {
        id: popover
        objectName: "customDaysPopover"
        parent: customSegment
        model: control.model
        lists: null
        onClosed: control.editingCustom = false
    }

    component Segment: Button {
        id: segment
        property bool chosen: false
        implicitHeight: 24
        implicitWidth: implicitContentWidth + 20
        leftPadding: 10
        rightPadding: 10
        topPadding: 0
        bottomPadding: 0
        focusPolicy: Qt.StrongFocus
        font.family: Theme.fontFamily
        font.pointSize: Theme.pt(12)
        font.weight: Font.Medium
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Accessible.role: Accessible.RadioButton
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: chosen
        Accessible.selectable: true
        Accessible.selected: chosen
        contentItem: Text {
            text: segment.text
            font: segment.font
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: segment.chosen ? Theme.textPrimary : Theme.textSecondary
        }
        background: Item {
            FocusRing {
                shown: segment.visualFocus
                controlRadius: 7
            }
        }
    }
}
