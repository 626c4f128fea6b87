import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// Opens and closes a row's details: an "i" in a small circle, filled with the accent
// while the details are open.
AbstractButton {
    id: button
    // Qt 6.4 gives a screen reader's press of a button no effect of its own.
    Accessible.onPressAction: if (button.enabled) button.action ? button.action.trigger(button) : button.clicked()
    objectName: "detailsButton"
    property bool expanded: false

    implicitWidth: 24
    implicitHeight: 24
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    ToolTip.visible: hovered
    ToolTip.text: "Details: why this date, where it is"
    ToolTip.delay: 600
    Accessible.role: Accessible.Button
    Accessible.name: "Details"
    Accessible.description: ToolTip.text

    contentItem: Item {}
    background: Item {
        Rectangle {
            id: face
            objectName: "face"
            anchors.centerIn: parent
            width: 22
            height: 22
            radius: 11
            color: button.expanded ? Theme.accent : button.hovered ? Theme.fill : Theme.transparent
            border.width: button.expanded ? 0 : 1
            border.color: Theme.borderStrong
            opacity: button.pressed ? 0.75 : 1
            Symbol {
                objectName: "symbol"
                anchors.centerIn: parent
                name: "info"
                size: 10
                weight: Font.Bold
                color: button.expanded ? Theme.textOnAccent : Theme.textSecondary
            }
            FocusRing {
                shown: button.visualFocus
                controlRadius: face.radius
            }
        }
    }
}
