import QtQuick
import Sorvane.App

// The clean sheet's step indicator: Review, Clean, Done, with the steps behind ticked and
// the current one filled. One accessible element that names the current step.
Row {
    id: steps
    property string phase: "confirm"
    readonly property int current: phase === "done" ? 2 : phase === "cleaning" ? 1 : 0
    readonly property var titles: ["Review", "Clean", "Done"]

    spacing: 10
    Accessible.role: Accessible.StaticText
    Accessible.name: "Step " + (current + 1) + " of 3, " + titles[current]

    Repeater {
        model: 3
        Row {
            id: step
            required property int index
            readonly property bool done: index < steps.current
            readonly property bool isCurrent: index === steps.current
            objectName: "cleanStep" + index
            spacing: 10

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                visible: step.index > 0
                width: 22
                height: 1
                color: Theme.borderStrong
            }
            Row {
                spacing: 7
                anchors.verticalCenter: parent.verticalCenter
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    radius: 9
                    color: step.index <= steps.current ? Theme.accent : Theme.transparent
                    border.width: step.index <= steps.current ? 0 : 1.5
                    border.color: Theme.borderStrong
                    Symbol {
                        anchors.centerIn: parent
                        visible: step.done
                        name: "checkmark"
                        size: 8.5
                        weight: Font.Black
                        color: Theme.textOnAccent
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: !step.done
                        text: step.index + 1
                        font.pointSize: Theme.pt(10.5)
                        font.weight: step.isCurrent ? Font.Bold : Font.DemiBold
                        color: step.isCurrent ? Theme.textOnAccent : Theme.textTertiary
                        Accessible.ignored: true
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: steps.titles[step.index]
                    font.pointSize: Theme.pt(13)
                    font.weight: step.isCurrent ? Font.DemiBold : Font.Normal
                    color: step.isCurrent ? Theme.textPrimary : Theme.textSecondary
                    Accessible.ignored: true
                }
            }
        }
    }
}
