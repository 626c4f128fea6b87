import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// A sidebar row: the whole rectangle is clickable, the active row is tinted, a hovered
// one shows a light fill. Tab reaches it; Space and Return press it.
AbstractButton {
    id: button
    property bool isActive: false
    property string accessibleName
    property string accessibleValue
    property string accessibleHint
    signal activated()

    leftPadding: 10
    rightPadding: 10
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    // Qt 6.4 has no accessible value for a button: the value leads the description.
    Accessible.description: accessibleValue !== "" ? accessibleValue + ". " + accessibleHint : accessibleHint
    Accessible.selected: isActive
    Accessible.selectable: true
    Accessible.onPressAction: activated()

    onClicked: activated()
    Keys.onReturnPressed: activated()
    Keys.onEnterPressed: activated()

    background: Rectangle {
        radius: 8
        color: button.isActive ? Theme.selectionFill
             : button.hovered ? Theme.alpha(Theme.fill, 0.6) : "transparent"
        FocusRing {
            shown: button.visualFocus
            controlRadius: 8
        }
    }
}
