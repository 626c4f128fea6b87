import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// A choice among a few values, drawn as the threshold segments are: the chosen segment on
// a raised tile that slides to each new choice. `options` are [{value, label}]; `chose`
// tells which one was pressed, and the owner writes it where it belongs. The arrow keys
// move the choice along, as in a group of radio buttons. Each segment is called
// `name + "-" + value`.
Rectangle {
    id: control
    required property var options
    required property var current
    property string name: "segment"
    property string accessibleName
    signal chose(var value)

    readonly property Item chosenSegment: {
        for (let i = 0; i < segments.children.length; ++i) {
            const child = segments.children[i]
            if (child.chosen)
                return child
        }
        return null
    }

    function choose(index) {
        if (index < 0 || index >= options.length)
            return
        const value = options[index].value
        if (value !== current)
            chose(value)
    }

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: segments.implicitHeight + 4
    radius: 9
    color: Theme.fill
    border.width: 1
    border.color: Theme.border
    Accessible.role: Accessible.Grouping
    Accessible.name: accessibleName

    Rectangle {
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
        Repeater {
            id: repeater
            model: control.options
            Button {
                id: segment
                Accessible.onPressAction: if (segment.enabled) segment.clicked()
                required property var modelData
                required property int index
                readonly property bool chosen: modelData.value === control.current
                objectName: control.name + "-" + modelData.value
                text: modelData.label
                implicitHeight: 24
                implicitWidth: implicitContentWidth + 24
                leftPadding: 12
                rightPadding: 12
                topPadding: 0
                bottomPadding: 0
                focusPolicy: Qt.StrongFocus
                font.family: Theme.fontFamily
                font.pointSize: Theme.pt(12)
                font.weight: Font.Medium
                onClicked: control.choose(index)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Keys.onLeftPressed: step(-1)
                Keys.onRightPressed: step(1)
                function step(by) {
                    const next = repeater.itemAt(index + by)
                    if (!next)
                        return
                    next.forceActiveFocus(Qt.TabFocusReason)
                    control.choose(index + by)
                }
                Accessible.role: Accessible.RadioButton
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: chosen
                contentItem: Text {
                    text: segment.text
                    font: segment.font
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: !segment.enabled ? Theme.textTertiary
                           : segment.chosen ? Theme.textPrimary : Theme.textSecondary
                }
                background: Item {
                    FocusRing {
                        shown: segment.visualFocus
                        controlRadius: 7
                    }
                }
            }
        }
    }
}
