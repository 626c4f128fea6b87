import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvane.App

// One entry of the exclusions as written in the file, "pattern" beside a pattern, and the
// button that takes it off the list.
Item {
    id: row
    required property string entry
    required property bool pattern
    required property int index
    // `fromKeyboard`: the button had the keyboard's focus.
    signal removeRequested(bool fromKeyboard)

    function focusRemove() {
        remove.forceActiveFocus(Qt.TabFocusReason)
    }

    objectName: "exclusion-" + entry
    implicitHeight: 38
    Accessible.role: Accessible.ListItem
    Accessible.name: pattern ? entry + ", pattern" : entry

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.border
    }
    RowLayout {
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
        spacing: 8
        PathText {
            Layout.fillWidth: true
            Layout.maximumWidth: Math.ceil(implicitWidth) + 1
            text: row.entry
            color: Theme.textPrimary
        }
        KindChip {
            visible: row.pattern
            text: "pattern"
        }
        Item { Layout.fillWidth: true }
        Button {
            id: remove
            Accessible.onPressAction: if (remove.enabled) remove.clicked()
            objectName: "remove-" + row.entry
            implicitWidth: 24
            implicitHeight: 24
            padding: 0
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            opacity: pressed ? 0.6 : 1
            onClicked: row.removeRequested(visualFocus)
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            Keys.onDeletePressed: clicked()
            Accessible.role: Accessible.Button
            Accessible.name: "Remove " + row.entry
            ToolTip.visible: hovered
            ToolTip.text: "Remove from the list"
            ToolTip.delay: 600
            contentItem: Item {
                Symbol {
                    anchors.centerIn: parent
                    name: "xmark"
                    size: 11
                    weight: Font.DemiBold
                    color: remove.hovered ? Theme.textPrimary : Theme.textSecondary
                }
            }
            background: Rectangle {
                radius: 6
                color: remove.hovered ? Theme.fill : Theme.transparent
                FocusRing {
                    shown: remove.visualFocus
                    controlRadius: parent.radius
                }
            }
        }
    }
}
