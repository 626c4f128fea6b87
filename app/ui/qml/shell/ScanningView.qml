import QtQuick
import QtQuick.Layouts
import Sorvane.App

// While the first report is made: the four phases of a scan with live progress.
Rectangle {
    id: view
    objectName: "scanningView"
    // The model's latest progress ({phase, message, count, total}), or undefined.
    property var progress

    color: Theme.background

    ColumnLayout {
        anchors.centerIn: parent
        width: 480
        spacing: 22

        ColumnLayout {
            spacing: 8
            Text {
                text: "Reading your disk"
                font.pointSize: Theme.pt(28)
                font.weight: Font.DemiBold
                font.letterSpacing: -0.5
                color: Theme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: "Sizes and dates only. Nothing is changed and nothing leaves this computer."
                wrapMode: Text.WordWrap
                font.pointSize: Theme.pt(13)
                color: Theme.textSecondary
            }
        }

        ColumnLayout {
            spacing: 0
            Repeater {
                model: ["Known cache locations", "Project folders", "Git history", "Real disk usage"]
                delegate: ScanPhaseRow {
                    required property int index
                    required property string modelData
                    objectName: "phase-" + index
                    Layout.fillWidth: true
                    title: modelData
                    phaseState: !view.progress ? "pending"
                              : index < view.progress.phase ? "done"
                              : index === view.progress.phase ? "current" : "pending"
                    progress: view.progress
                }
            }
        }
    }
}
