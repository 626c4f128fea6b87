import QtQuick
import QtQuick.Layouts
import Sorvane.App

// The three steps to grant Full Disk Access.
ColumnLayout {
    spacing: 10
    Repeater {
        model: ["Open System Settings › Privacy & Security › Full Disk Access.",
                "Turn on this app (or add it with +).",
                "Come back here. If the system offers to quit and reopen the app, accept it. The scan starts on its own."]
        delegate: RowLayout {
            required property int index
            required property string modelData
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 20
                implicitHeight: 20
                radius: 10
                color: Theme.accent
                Text {
                    anchors.centerIn: parent
                    text: index + 1
                    font.pointSize: Theme.pt(12)
                    font.weight: Font.Bold
                    color: Theme.textOnAccent
                }
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: 1
                text: modelData
                wrapMode: Text.WordWrap
                font.pointSize: Theme.pt(13.5)
                color: Theme.textPrimary
            }
        }
    }
}
