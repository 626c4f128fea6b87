import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// A button that reads as a link in the accent colour; a soft accent patch lies behind it
// while the pointer is over it. An optional `symbol` comes before the title, or alone
// when `iconOnly`.
Button {
    id: control
    // Qt 6.4 gives a screen reader's press of a button no effect of its own.
    Accessible.onPressAction: if (control.enabled) control.action ? control.action.trigger(control) : control.clicked()
    property string symbol: ""
    property bool iconOnly: false
    property string help: ""
    readonly property bool hovering: hovered

    implicitHeight: 20
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: 5
    rightPadding: 5
    topPadding: 0
    bottomPadding: 0
    opacity: pressed ? 0.7 : 1
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    font.family: Theme.fontFamily
    font.pointSize: Theme.pt(11.5)
    font.weight: Font.Medium

    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    ToolTip.visible: help.length > 0 && hovered
    ToolTip.text: help
    ToolTip.delay: 600
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.description: help

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.symbol.length > 0
                name: control.symbol
                size: 11.5
                weight: Font.Medium
                color: Theme.accentText
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: !control.iconOnly
                text: control.text
                font: control.font
                color: Theme.accentText
            }
        }
    }

    background: Rectangle {
        radius: 5
        color: control.hovering ? Theme.accentSoft : Theme.transparent
        FocusRing {
            shown: control.visualFocus
            controlRadius: parent.radius
        }
    }
}
