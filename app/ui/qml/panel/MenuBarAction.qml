import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// One action row of the tray panel: the symbol and the title, the whole row clickable,
// a light rounded fill under the pointer while the row is enabled. Tab reaches it; Space
// and Return press it.
AbstractButton {
    id: row
    // Qt 6.4 gives a screen reader's press of a button no effect of its own.
    Accessible.onPressAction: if (row.enabled) row.action ? row.action.trigger(row) : row.clicked()
    required property string title
    required property string systemImage
    readonly property bool isHovered: hovered && enabled
    signal triggered()

    text: title
    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: title

    onClicked: triggered()
    Keys.onReturnPressed: if (enabled) triggered()
    Keys.onEnterPressed: if (enabled) triggered()

    contentItem: Row {
        spacing: 7
        readonly property color tint: row.enabled ? Theme.textPrimary : Theme.textTertiary
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: row.systemImage
            size: 14
            color: parent.tint
        }
        Text {
            objectName: "actionTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            font.family: Theme.fontFamily
            font.pointSize: Theme.pt(13)
            color: parent.tint
        }
    }

    background: Rectangle {
        radius: 6
        color: row.isHovered ? Theme.fill : "transparent"
        FocusRing {
            shown: row.visualFocus
            controlRadius: 6
        }
    }
}
