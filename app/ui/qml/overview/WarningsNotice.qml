import QtQuick
import QtQuick.Layouts
import Sorvane.App

// The last scan's warnings, one line each.
Rectangle {
    id: notice
    objectName: "warningsNotice"
    property var lines: []

    implicitHeight: row.implicitHeight + 24
    radius: 11
    color: Theme.card
    border.width: 1
    border.color: Theme.border

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 10
        Symbol {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
            name: "exclamationmark.triangle"
            size: 14
            color: Theme.accentText
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.rightMargin: 8
            spacing: 4
            Repeater {
                model: notice.lines
                delegate: Text {
                    required property string modelData
                    Layout.fillWidth: true
                    text: modelData
                    wrapMode: Text.Wrap
                    font.pointSize: Theme.pt(12.5)
                    color: Theme.textSecondary
                }
            }
        }
    }
}
