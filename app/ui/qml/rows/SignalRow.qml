import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Sorvane.App

// One row of the signals table: a dot, the signal, its age and its detail. The winner is
// marked by a filled dot, semibold text and a soft accent fill; the Finder row (`finder`)
// is struck through in the tertiary colour.
Item {
    id: signalRow
    objectName: "signalRow"
    property bool first: false
    property bool last: false
    property bool isWinner: false
    property bool finder: false
    property string title
    property string age
    property string detail
    property string help: ""

    readonly property color textColor: finder ? Theme.textTertiary : Theme.textPrimary

    implicitHeight: 30

    Accessible.role: Accessible.Row
    Accessible.name: title + ", " + age + (detail.length > 0 ? ", " + detail : "")
    Accessible.description: help

    // The winner's fill, rounded like the table where the row meets its corners.
    Shape {
        id: fill
        objectName: "winnerFill"
        anchors.fill: parent
        visible: signalRow.isWinner
        readonly property real topRadius: signalRow.first ? 8 : 0
        readonly property real bottomRadius: signalRow.last ? 8 : 0
        ShapePath {
            strokeColor: Theme.transparent
            strokeWidth: 0
            fillColor: Theme.accentSoft
            startX: fill.topRadius
            startY: 0
            PathLine { x: signalRow.width - fill.topRadius; y: 0 }
            PathArc { x: signalRow.width; y: fill.topRadius; radiusX: fill.topRadius; radiusY: fill.topRadius }
            PathLine { x: signalRow.width; y: signalRow.height - fill.bottomRadius }
            PathArc {
                x: signalRow.width - fill.bottomRadius; y: signalRow.height
                radiusX: fill.bottomRadius; radiusY: fill.bottomRadius
            }
            PathLine { x: fill.bottomRadius; y: signalRow.height }
            PathArc {
                x: 0; y: signalRow.height - fill.bottomRadius
                radiusX: fill.bottomRadius; radiusY: fill.bottomRadius
            }
            PathLine { x: 0; y: fill.topRadius }
            PathArc { x: fill.topRadius; y: 0; radiusX: fill.topRadius; radiusY: fill.topRadius }
        }
    }
    Rectangle {
        objectName: "topLine"
        visible: !signalRow.first
        width: parent.width
        height: 1
        color: Theme.border
    }

    Row {
        x: 10
        width: parent.width - 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Item {
            width: 8
            height: 8
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                objectName: "dot"
                anchors.fill: parent
                visible: !signalRow.finder
                radius: 4
                color: signalRow.isWinner ? Theme.accent : Theme.transparent
                border.width: signalRow.isWinner ? 0 : 1.5
                border.color: Theme.textTertiary
            }
            DashedOutline {
                visible: signalRow.finder
                color: Theme.textTertiary
                radius: 4
                lineWidth: 1.2
                dash: 2
                gap: 2
            }
        }
        Text {
            objectName: "signalTitle"
            width: 120
            anchors.verticalCenter: parent.verticalCenter
            text: signalRow.title
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pointSize: Theme.pt(12.5)
            font.weight: signalRow.isWinner ? Font.DemiBold : Font.Normal
            font.strikeout: signalRow.finder
            color: signalRow.textColor
        }
        Text {
            objectName: "signalAge"
            width: 110
            anchors.verticalCenter: parent.verticalCenter
            text: signalRow.age
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pointSize: Theme.pt(12.5)
            font.strikeout: signalRow.finder
            color: signalRow.textColor
        }
        Text {
            objectName: "signalDetail"
            width: Math.max(0, parent.width - 8 - 120 - 110 - 30)
            anchors.verticalCenter: parent.verticalCenter
            text: signalRow.detail
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.monoFamily
            font.pointSize: Theme.pt(11.5)
            color: signalRow.finder ? Theme.accentText : Theme.textTertiary
        }
    }

    HoverHandler { id: hover }
    ToolTip.visible: help.length > 0 && hover.hovered
    ToolTip.text: help
    ToolTip.delay: 600
}
