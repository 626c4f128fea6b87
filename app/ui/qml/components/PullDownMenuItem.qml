import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// An item of a pull-down menu: its title, and a `subtitle` under it when there is one.
// Items of a choice (`checkable`) keep a column for the check mark, shown when `chosen`;
// `indented` keeps it for another item of the same menu, so that all titles line up.
// `shortcutHint` ("Ctrl+O") is shown at the trailing edge; while the menu is open it
// triggers the item too (PullDownMenu). Whatever the menu belongs to handles it the rest
// of the time.
MenuItem {
    id: item
    // Qt 6.4 gives a screen reader's press of a button no effect of its own.
    Accessible.onPressAction: if (item.enabled) item.action ? item.action.trigger(item) : item.clicked()
    property string subtitle: ""
    property string shortcutHint: ""
    property bool chosen: false
    property bool indented: checkable

    // A menu item is a button in a list: it takes part in the menu's own keyboard
    // navigation (arrows, Return, Space) rather than in Tab order.
    // The hint's room counts before the menu is first shown, while nothing in it is visible.
    implicitWidth: Math.max(120, implicitContentWidth + leftPadding + rightPadding
                                 + (shortcutHint.length > 0 ? hint.implicitWidth + 24 : 0))
    implicitHeight: visible ? implicitContentHeight + topPadding + bottomPadding : 0
    height: visible ? implicitHeight : 0
    leftPadding: 8
    rightPadding: 12
    topPadding: 4
    bottomPadding: 4
    font.family: Theme.fontFamily
    font.pointSize: Theme.pt(13)

    indicator: null
    arrow: null

    Accessible.role: Accessible.MenuItem
    Accessible.name: text
    Accessible.description: subtitle
    Accessible.checkable: checkable
    Accessible.checked: chosen

    contentItem: Row {
        spacing: 4
        Item {
            width: 16
            height: 18
            visible: item.indented
            Symbol {
                anchors.centerIn: parent
                visible: item.chosen
                name: "checkmark"
                size: 12
                weight: Font.DemiBold
                color: item.enabled ? Theme.textPrimary : Theme.textTertiary
            }
        }
        Column {
            spacing: 1
            Text {
                height: 18
                verticalAlignment: Text.AlignVCenter
                text: item.text
                font: item.font
                color: item.enabled ? Theme.textPrimary : Theme.textTertiary
            }
            Text {
                visible: item.subtitle.length > 0
                text: item.subtitle
                font.family: Theme.fontFamily
                font.pointSize: Theme.pt(11.5)
                color: Theme.textTertiary
            }
        }
    }

    Text {
        id: hint
        objectName: "shortcutHint"
        anchors { right: parent.right; rightMargin: item.rightPadding; verticalCenter: parent.verticalCenter }
        visible: item.shortcutHint.length > 0
        text: hintSequence.nativeText
        font: item.font
        color: Theme.textTertiary
        Shortcut {
            id: hintSequence
            enabled: false
            sequence: item.shortcutHint
        }
    }

    background: Rectangle {
        radius: 5
        color: item.highlighted ? Theme.fill : Theme.transparent
    }
}
