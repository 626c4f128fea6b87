import QtQuick
import QtQuick.Layouts
import Sorvane.App

// The names of a wide row's columns.
Item {
    objectName: "columnHeaders"
    implicitHeight: row.implicitHeight + 16

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 8; rightMargin: 8 }
        spacing: 12
        Item { implicitWidth: 22 }
        Overline { Layout.fillWidth: true; text: "Item" }
        Overline { Layout.preferredWidth: 96; text: "Risk" }
        Overline { Layout.preferredWidth: 140; text: "Last used" }
        Overline { Layout.preferredWidth: 92; horizontalAlignment: Text.AlignRight; text: "Size" }
        Item { implicitWidth: 24 }
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: Theme.border
    }
}
