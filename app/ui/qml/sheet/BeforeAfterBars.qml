import QtQuick
import QtQuick.Layouts
import Sorvane.App

// The volume's free space before and after the clean, on one scale, with the gain in the
// accent colour.
ColumnLayout {
    id: bars
    required property double before
    required property double after
    readonly property double gained: Math.max(0, after - before)
    readonly property double scale: Math.max(before, after, 1)

    spacing: 10

    Overline { text: "Free space" }

    GridLayout {
        Layout.fillWidth: true
        columns: 3
        columnSpacing: 14
        rowSpacing: 10

        Text {
            text: "Before"
            font.pointSize: Theme.pt(12.5)
            color: Theme.textSecondary
        }
        FreeSpaceBar {
            objectName: "beforeBar"
            Layout.fillWidth: true
            base: bars.before / bars.scale
            gain: 0
        }
        Text {
            objectName: "beforeFigure"
            Layout.alignment: Qt.AlignRight
            text: Texts.formatBytes(bars.before)
            font.family: Theme.monoFamily
            font.pointSize: Theme.pt(12.5)
            color: Theme.textSecondary
        }

        Text {
            text: "After"
            font.pointSize: Theme.pt(12.5)
            color: Theme.textSecondary
        }
        FreeSpaceBar {
            objectName: "afterBar"
            Layout.fillWidth: true
            base: bars.before / bars.scale
            gain: bars.gained / bars.scale
        }
        Text {
            objectName: "afterFigure"
            Layout.alignment: Qt.AlignRight
            text: Texts.formatBytes(bars.after)
            font.family: Theme.monoFamily
            font.pointSize: Theme.pt(12.5)
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
    }

    Row {
        spacing: 14
        Row {
            spacing: 6
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 6
                radius: 3
                color: Theme.alpha(Theme.textSecondary, 0.55)
            }
            Text {
                text: "Free before"
                font.pointSize: Theme.pt(11.5)
                color: Theme.textSecondary
            }
        }
        Row {
            spacing: 6
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 6
                radius: 3
                color: Theme.accent
            }
            Text {
                objectName: "gainedLegend"
                text: "+" + Texts.formatBytes(bars.gained) + " freed now"
                font.pointSize: Theme.pt(11.5)
                color: Theme.textSecondary
            }
        }
    }
}
