import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// A quick pick of the custom-days popover ("21d"); the one equal to the chosen days is
// drawn in the accent's colours.
Button {
    id: pick
    // Qt 6.4 gives a screen reader's press of a button no effect of its own.
    Accessible.onPressAction: if (pick.enabled) pick.action ? pick.action.trigger(pick) : pick.clicked()
    property int value
    property bool chosen: false
    objectName: "quickPick-" + value
    text: value + "d"
    implicitHeight: 22
    implicitWidth: implicitContentWidth + 18
    leftPadding: 9
    rightPadding: 9
    topPadding: 0
    bottomPadding: 0
    focusPolicy: Qt.StrongFocus
    font.family: Theme.fontFamily
    font.pointSize: Theme.pt(11.5)
    font.weight: chosen ? Font.DemiBold : Font.Normal
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.role: Accessible.Button
    Accessible.name: value + " days"
    Accessible.selected: chosen
    contentItem: Text {
        text: pick.text
        font: pick.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: pick.chosen ? Theme.accentText : Theme.textSecondary
    }
    background: Rectangle {
        radius: height / 2
        color: pick.chosen ? Theme.accentSoft : Theme.fill
        FocusRing {
            shown: pick.visualFocus
            controlRadius: parent.radius
        }
    }
}
