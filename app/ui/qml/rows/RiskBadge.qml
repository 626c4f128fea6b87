import QtQuick
import Sorvane.App

// A finding's risk: "safe", "review" or "careful" in the risk's colours, or a quiet
// "report only" / "in git" for findings the app only reports.
Rectangle {
    id: badge
    property string risk: "safe"
    property string action
    property bool inGit: false

    readonly property bool reportOnly: action === "reportOnly"
    readonly property string symbol: reportOnly ? (inGit ? "circle" : "circle.dashed")
                                     : Theme.riskSymbol(risk)
    readonly property string label: inGit ? "in git" : reportOnly ? "report only" : risk
    readonly property color foreground: reportOnly ? Theme.textSecondary : Theme.riskColor(risk)

    implicitWidth: row.implicitWidth + 6 + 8
    implicitHeight: 20
    radius: 6
    color: reportOnly ? Theme.reportOnlyTint : Theme.riskTint(risk)
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    Row {
        id: row
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: badge.symbol
            size: 9
            weight: Font.Bold
            color: badge.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: badge.label
            font.family: Theme.fontFamily
            font.pointSize: Theme.pt(11.5)
            font.weight: Font.DemiBold
            color: badge.foreground
        }
    }
}
