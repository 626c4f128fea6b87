import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Sorvane.App

// The signals of a finding on a square-root scale of 18 months: today at the trailing
// edge, recent time taking most of the width. The threshold's band and dashed line mark
// what counts as unused; the winning signal is drawn largest and on top.
Column {
    id: timeline
    objectName: "activityTimeline"
    property var context: null
    property var lastActivity
    property var threshold: null

    readonly property var markers: Timeline.markers(context, lastActivity)
    readonly property bool hasThreshold: threshold !== null && threshold !== undefined
    readonly property real thresholdX: hasThreshold ? Timeline.position(threshold, width) : 0

    function markerColor(role) {
        switch (role) {
        case "safe": return Theme.riskColor("safe")
        case "review": return Theme.riskColor("review")
        case "textSecondary": return Theme.textSecondary
        default: return Theme.accent
        }
    }

    spacing: 6
    Accessible.ignored: true

    Item {
        id: track
        objectName: "track"
        width: parent.width
        height: 30

        Rectangle {
            width: parent.width
            height: 6
            anchors.verticalCenter: parent.verticalCenter
            radius: 3
            color: Theme.fill
        }
        Rectangle {
            objectName: "thresholdBand"
            visible: timeline.hasThreshold
            width: timeline.thresholdX
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.accentSoft
        }
        Shape {
            objectName: "thresholdLine"
            visible: timeline.hasThreshold
            x: timeline.thresholdX - 0.75
            width: 1.5
            height: track.height
            ShapePath {
                strokeColor: Theme.accent
                strokeWidth: 1.5
                strokeStyle: ShapePath.DashLine
                dashPattern: [2, 2] // in line widths: 3 and 3
                capStyle: ShapePath.FlatCap
                fillColor: Theme.transparent
                startX: 0.75
                startY: 0
                PathLine { x: 0.75; y: track.height }
            }
        }
        Repeater {
            model: timeline.markers
            Rectangle {
                required property var modelData
                objectName: "marker"
                readonly property real diameter: modelData.isWinner ? 14 : 11
                readonly property string label: modelData.label
                readonly property bool isWinner: modelData.isWinner
                readonly property string help: modelData.help
                readonly property real center: Timeline.position(modelData.days, track.width)
                x: center - diameter / 2
                anchors.verticalCenter: parent.verticalCenter
                width: diameter
                height: diameter
                radius: diameter / 2
                color: timeline.markerColor(modelData.colorRole)
                border.width: 2
                border.color: Theme.card
                HoverHandler { id: hover }
                ToolTip.visible: hover.hovered
                ToolTip.text: help
                ToolTip.delay: 300
            }
        }
    }

    Item {
        objectName: "axis"
        width: parent.width
        height: 14
        Repeater {
            model: Timeline.axisLabels()
            Text {
                required property var modelData
                objectName: "axisLabel"
                x: Timeline.labelPosition(modelData.days, timeline.width) - width / 2
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.label
                font.family: Theme.fontFamily
                font.pointSize: Theme.pt(11)
                color: Theme.textTertiary
            }
        }
    }
}
