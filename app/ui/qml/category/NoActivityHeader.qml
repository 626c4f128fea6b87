import QtQuick
import QtQuick.Layouts
import Sorvane.App

// Above the items that carry no activity date.
Item {
    property int count
    implicitHeight: row.implicitHeight + 30

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 24; leftMargin: 8; rightMargin: 8 }
        spacing: 8
        Rectangle {
            implicitWidth: 12
            implicitHeight: 12
            color: Theme.transparent
            border.width: 1
            border.color: Theme.outline
            HatchPattern { anchors.fill: parent }
        }
        Text {
            text: "No activity data"
            font.pointSize: Theme.pt(13)
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            objectName: "noActivityCount"
            text: parent.parent.count
            font.pointSize: Theme.pt(12)
            color: Theme.textTertiary
        }
        Item { Layout.fillWidth: true }
    }
}
