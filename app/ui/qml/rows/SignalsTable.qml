import QtQuick
import Sorvane.App

// The activity signals of a context, one row each in their fixed order with the winner
// marked, then the Finder row when the folder has Finder metadata: never a signal, and
// struck through to say so.
Item {
    id: table
    objectName: "signalsTable"
    property var context: null
    readonly property var entries: context ? context.signals : []
    readonly property bool hasFinderRow: !!context && context.finderMetadataDate instanceof Date

    implicitWidth: 420
    implicitHeight: rows.implicitHeight

    Column {
        id: rows
        width: parent.width

        Repeater {
            model: table.entries
            SignalRow {
                required property var modelData
                required property int index
                width: rows.width
                first: index === 0
                last: index === table.entries.length - 1 && !table.hasFinderRow
                isWinner: modelData.isWinner
                title: modelData.title
                age: modelData.age
                detail: modelData.detail
            }
        }
        SignalRow {
            objectName: "finderRow"
            visible: table.hasFinderRow
            width: rows.width
            first: table.entries.length === 0
            last: true
            finder: true
            title: "Finder (.DS_Store)"
            age: table.context ? table.context.finderMetadataAge : ""
            detail: "ignored: written when you open the folder in Finder"
            help: "Opening a folder in Finder isn\u2019t working on the project, so it never counts as activity."
        }
    }

    // The outline, drawn over the rows so that their fills stay inside its corners.
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Theme.transparent
        border.width: 1
        border.color: Theme.border
    }
}
