import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// How long ago something was last used: the age bucket's symbol and label and the short
// age, in the bucket's colours; "no data" in a dashed capsule when there is no date.
Rectangle {
    id: chip
    property var date

    readonly property bool hasDate: date instanceof Date && !isNaN(date.getTime())
    readonly property int bucket: hasDate ? Texts.ageBucket(date) : -1
    // Read through the bucket alone, so a reused chip never pairs a new date with an old bucket.
    readonly property string symbol: bucket >= 0 ? Theme.ageSymbols[bucket] : "circle.dashed"
    readonly property string label: bucket >= 0 ? Theme.ageLabels[bucket] : "no data"
    readonly property string age: hasDate ? Texts.shortAge(date) : ""
    readonly property string help: hasDate ? "Last used " + Texts.longAge(date) : ""
    readonly property color foreground: bucket >= 0 ? Theme.ageColor(bucket) : Theme.textTertiary

    implicitWidth: row.implicitWidth + 7 + 9
    implicitHeight: 22
    radius: height / 2
    color: bucket >= 0 ? Theme.ageTint(bucket) : Theme.transparent

    Accessible.role: Accessible.StaticText
    Accessible.name: hasDate ? label + ", " + age : label
    Accessible.description: help
    ToolTip.visible: hasDate && hover.hovered
    ToolTip.text: help
    ToolTip.delay: 600

    HoverHandler { id: hover }

    DashedOutline {
        objectName: "dashedOutline"
        visible: !chip.hasDate
        color: Theme.borderStrong
        radius: chip.radius
        dash: 3
        gap: 2
    }

    Row {
        id: row
        x: 7
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: chip.symbol
            size: 12
            weight: chip.hasDate ? Font.DemiBold : Font.Normal
            color: chip.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            font.family: Theme.fontFamily
            font.pointSize: Theme.pt(12)
            font.weight: chip.hasDate ? Font.DemiBold : Font.Normal
            color: chip.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.hasDate
            text: chip.age
            opacity: 0.8
            font.family: Theme.fontFamily
            font.pointSize: Theme.pt(12)
            font.weight: Font.Medium
            color: chip.foreground
        }
    }
}
