import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// A menu row: a check mark when `marked`, the title, and the shortcut or a submenu arrow.
MenuItem {
    id: item
    // Qt 6.4 gives a screen reader's press of a button no effect of its own.
    Accessible.onPressAction: if (item.enabled) item.action ? item.action.trigger(item) : item.clicked()
    property bool marked: false

    implicitHeight: visible ? 26 : 0
    leftPadding: 26
    rightPadding: 12
    font.pointSize: Theme.pt(13)
    font.family: Theme.fontFamily
    Accessible.checkable: marked
    Accessible.checked: marked
    Accessible.name: text.replace("&", "")

    contentItem: Item {
        implicitWidth: label.implicitWidth + keys.implicitWidth + 24
        implicitHeight: label.implicitHeight
        Text {
            id: label
            objectName: "menuItemLabel"
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            textFormat: Text.StyledText
            text: item.text.replace(/&(.)/, "<u>$1</u>")
            font: item.font
            color: item.enabled ? Theme.textPrimary : Theme.textTertiary
        }
        Text {
            id: keys
            objectName: "menuItemKeys"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            text: item.action && item.action.shortcut ? String(shortcutText.nativeText) : ""
            font: item.font
            color: Theme.textTertiary
            Shortcut {
                id: shortcutText
                enabled: false
                sequence: item.action && item.action.shortcut ? item.action.shortcut : ""
            }
        }
    }
    indicator: Symbol {
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: item.marked
        name: "checkmark"
        size: 12
        weight: Font.DemiBold
        color: item.enabled ? Theme.textPrimary : Theme.textTertiary
    }
    arrow: Symbol {
        x: item.width - width - 8
        anchors.verticalCenter: parent.verticalCenter
        visible: item.subMenu !== null
        name: "chevron.right"
        size: 11
        color: Theme.textSecondary
    }
    background: Rectangle {
        implicitWidth: 220
        radius: 5
        color: item.highlighted && item.enabled ? Theme.fill : "transparent"
    }
}
