import QtQuick
import QtQuick.Layouts
import Sorvane.App

// A shared cache has no activity date, so the age filter does not apply to it.
Rectangle {
    objectName: "undatedCategoryNote"
    implicitHeight: row.implicitHeight + 24
    radius: 11
    color: Theme.transparent
    border.width: 1
    border.color: Theme.borderStrong
    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
        spacing: 10
        Rectangle {
            implicitWidth: 14
            implicitHeight: 14
            color: Theme.transparent
            border.width: 1
            border.color: Theme.outline
            HatchPattern { anchors.fill: parent }
        }
        Text {
            Layout.fillWidth: true
            text: "This is a shared cache: any project may use any part of it, so it has no activity date. The filter doesn’t apply; everything is listed below."
            wrapMode: Text.Wrap
            font.pointSize: Theme.pt(12.5)
            color: Theme.textSecondary
        }
    }
}
