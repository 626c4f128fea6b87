import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// A finding's checkbox: a 16-unit rounded square in a 22-unit hit area. `activated` is
// emitted when it is pressed (or Space/Return); one that is not enabled shows a lock in a
// dashed outline and cannot be pressed, whether on or not. A CheckBox underneath only so
// that screen readers read it as one: on Qt 6.4 a Control's own accessible role replaces
// the one set here, and a plain Control's is none. It never checks itself; `isOn` says.
CheckBox {
    id: box
    property bool isOn: false
    property bool isEnabled: true
    signal activated()

    readonly property string accessibleName: !isEnabled ? "Can\u2019t be selected"
                                             : isOn ? "Selected" : "Not selected"

    implicitWidth: 22
    implicitHeight: 22
    padding: 0
    spacing: 0
    indicator: null
    contentItem: null
    background: null
    checked: isOn
    // A press asks for the other state through `activated`; the owner writes it back.
    nextCheckState: function() { return box.isOn ? Qt.Checked : Qt.Unchecked }
    enabled: isEnabled
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    function press() {
        if (isEnabled)
            activated()
    }

    Keys.onSpacePressed: press()
    Keys.onReturnPressed: press()
    Keys.onEnterPressed: press()
    onClicked: press()

    Accessible.role: Accessible.CheckBox
    Accessible.name: accessibleName
    Accessible.checkable: true
    Accessible.checked: isOn
    Accessible.onPressAction: press()
    Accessible.onToggleAction: press()

    Rectangle {
        id: square
        anchors.centerIn: parent
        width: 16
        height: 16
        radius: 5
        color: box.isOn ? Theme.accent : Theme.transparent
        border.width: box.isEnabled ? 1.5 : 0
        border.color: box.isOn ? Theme.accent : Theme.checkboxBorder

        DashedOutline {
            objectName: "dashedOutline"
            visible: !box.isEnabled
            color: box.isOn ? Theme.accent : Theme.checkboxBorder
            radius: square.radius
            lineWidth: 1
            dash: 2
            gap: 2
        }
        Symbol {
            anchors.centerIn: parent
            visible: !box.isEnabled || box.isOn
            name: !box.isEnabled ? "lock.fill" : "checkmark"
            size: !box.isEnabled ? 7.5 : 9.5
            weight: !box.isEnabled ? Font.Normal : Font.ExtraBold
            color: !box.isEnabled ? Theme.textTertiary : Theme.textOnAccent
        }
        FocusRing {
            shown: box.visualFocus
            controlRadius: square.radius
        }
    }
}
