import QtQuick
import Sorvane.App

// The left part of a finding's details: when it was last active and from which signal,
// the table of signals, and how the winner is chosen.
Column {
    id: section
    required property Item row
    readonly property bool hasContext: !!row.context

    spacing: 10

    Overline { text: "Last active" }

    Row {
        objectName: "headline"
        width: parent.width
        Text {
            id: age
            objectName: "headlineAge"
            text: section.row.headline
            font.family: Theme.fontFamily
            font.pointSize: Theme.pt(16)
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            objectName: "headlineSource"
            anchors.baseline: age.baseline
            width: Math.min(implicitWidth, parent.width - age.width)
            visible: text.length > 0
            text: section.row.headlineSource
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pointSize: Theme.pt(13)
            color: Theme.textSecondary
        }
    }

    SignalsTable {
        visible: section.hasContext
        width: parent.width
        context: section.row.context
    }
    Text {
        objectName: "footnote"
        width: parent.width
        visible: text.length > 0
        text: section.row.footnote
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pointSize: Theme.pt(11.5)
        color: Theme.textTertiary
    }
}
