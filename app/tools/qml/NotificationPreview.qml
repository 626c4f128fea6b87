import QtQuick
import QtQuick.Layouts
import Sorvane.App

// What a desktop shows for a notification, drawn from what the notification service was
// asked to show: the app's name and icon, the summary, the body and the actions. For the
// pictures only; the desktop draws the real ones.
Window {
    id: preview
    required property string appName
    required property string summary
    required property string body
    // Labels of the actions, the default one left out as desktops do.
    required property var actionLabels

    width: 420
    height: bubble.implicitHeight + 32
    color: Theme.background
    title: "Notification"

    Rectangle {
        id: bubble
        x: 16
        y: 16
        width: parent.width - 32
        implicitHeight: column.implicitHeight + 28
        radius: 14
        color: Theme.card
        border.width: 1
        border.color: Theme.borderStrong

        ColumnLayout {
            id: column
            x: 16
            y: 14
            width: parent.width - 32
            spacing: 6
            RowLayout {
                spacing: 8
                Symbol {
                    name: "Logo"
                    size: 14
                    color: Theme.accentText
                }
                Text {
                    text: preview.appName
                    font.pointSize: Theme.pt(11.5)
                    font.weight: Font.DemiBold
                    color: Theme.textSecondary
                }
                Text {
                    text: "now"
                    font.pointSize: Theme.pt(11.5)
                    color: Theme.textTertiary
                }
            }
            Text {
                Layout.fillWidth: true
                text: preview.summary
                wrapMode: Text.WordWrap
                font.pointSize: Theme.pt(13.5)
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: preview.body
                wrapMode: Text.WordWrap
                font.pointSize: Theme.pt(12.5)
                color: Theme.textSecondary
            }
            RowLayout {
                Layout.topMargin: 6
                spacing: 8
                Repeater {
                    model: preview.actionLabels
                    delegate: Rectangle {
                        required property string modelData
                        implicitWidth: label.implicitWidth + 28
                        implicitHeight: 28
                        radius: 14
                        color: Theme.fill
                        Text {
                            id: label
                            anchors.centerIn: parent
                            text: parent.modelData
                            font.pointSize: Theme.pt(12.5)
                            font.weight: Font.DemiBold
                            color: Theme.textPrimary
                        }
                    }
                }
            }
        }
    }
}
