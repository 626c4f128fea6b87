import QtQuick
import QtQuick.Layouts
import Sorvane.App

// The clean under way: items finished, bytes freed so far, the step running now, and the
// sediment column draining as the planned bytes are freed.
RowLayout {
    id: header
    required property CleanerModel model
    readonly property int total: model.cleanSession.items.count
    property double freed: model.cleanSession.liveFreedBytes
    Behavior on freed {
        enabled: !Motion.reduced
        NumberAnimation { duration: 400; easing.type: Easing.OutCubic }
    }
    readonly property var parts: Texts.splitBytes(freed)

    spacing: 20

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 8
        Text {
            objectName: "cleaningOverline"
            text: "CLEANING \u00b7 " + header.model.cleanSession.finishedCount + " OF " + header.total
            font.family: Theme.monoFamily
            font.pointSize: Theme.pt(11)
            font.weight: Font.DemiBold
            font.letterSpacing: 1.5
            color: Theme.accentText
        }
        RowLayout {
            spacing: 8
            Text {
                objectName: "freedFigure"
                Layout.alignment: Qt.AlignBaseline
                text: header.parts[0]
                font.pointSize: Theme.pt(48)
                font.weight: Font.DemiBold
                font.letterSpacing: -1.8
                color: Theme.textPrimary
            }
            Text {
                Layout.alignment: Qt.AlignBaseline
                text: header.parts[1] + " freed so far"
                font.pointSize: Theme.pt(17)
                font.weight: Font.Medium
                color: Theme.textSecondary
            }
        }
        Text {
            objectName: "cleaningMessage"
            Layout.fillWidth: true
            text: header.model.cleanSession.message
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font.family: Theme.monoFamily
            font.pointSize: Theme.pt(12)
            color: Theme.textSecondary
        }
        Item {
            id: bar
            objectName: "cleanProgress"
            readonly property int value: header.model.cleanSession.finishedCount
            readonly property int maximum: Math.max(header.total, 1)
            Layout.fillWidth: true
            Layout.topMargin: 2
            implicitHeight: 4
            Accessible.role: Accessible.ProgressBar
            Accessible.name: "Cleaning progress"
            Rectangle {
                anchors.fill: parent
                radius: 2
                color: Theme.fill
            }
            Rectangle {
                width: parent.width * Math.min(1, bar.value / bar.maximum)
                height: parent.height
                radius: 2
                color: Theme.accent
                Behavior on width { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
            }
        }
    }

    SedimentColumn {
        objectName: "sedimentColumn"
        Layout.alignment: Qt.AlignTop
        Layout.preferredHeight: 150
        drained: header.model.cleanSession.liveFreedBytes / Math.max(header.model.cleanSession.plannedBytes, 1)
        showsLabel: true
    }
}
