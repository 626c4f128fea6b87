import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// The small buttons of a list's header ("Select safe", "Deselect"): primary text on the
// neutral fill, or, `plain`, secondary text on nothing.
Button {
    id: control
    // Qt 6.4 gives a screen reader's press of a button no effect of its own.
    Accessible.onPressAction: if (control.enabled) control.action ? control.action.trigger(control) : control.clicked()
    property bool plain: false
    property string help: ""

    implicitHeight: 26
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: 10
    rightPadding: 10
    topPadding: 0
    bottomPadding: 0
    opacity: pressed ? 0.75 : 1
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    font.family: Theme.fontFamily
    font.pointSize: Theme.pt(12)
    font.weight: Font.Medium

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    ToolTip.visible: help.length > 0 && hovered
    ToolTip.text: help
    ToolTip.delay: 600
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: help

    contentItem: Text {
        text: control.text
        font: control.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: !control.enabled ? Theme.textTertiary
               : control.plain ? Theme.textSecondary : Theme.textPrimary
    }

    background: Rectangle {
        radius: 7
        color: control.plain ? Theme.transparent : Theme.fill
        FocusRing {
            shown: control.visualFocus
            controlRadius: parent.radius
        }
    }
}
