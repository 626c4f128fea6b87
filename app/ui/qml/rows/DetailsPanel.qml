import QtQuick
import Sorvane.App

// Why a finding has its date and where it lies, on a card under its row: the activity
// and location sections, side by side when they fit, and the activity timeline. Each
// time it appears it fades in over 0.15 s, unless the desktop asks for reduced motion.
Rectangle {
    id: panel
    objectName: "detailsPanel"
    required property Item row
    property var threshold: null
    property bool isShown: false
    property bool reduceMotion: Motion.reduced

    // Side by side needs both sections' least widths and the space between them.
    readonly property real innerWidth: width - 36
    readonly property bool sideBySide: innerWidth >= 380 + 28 + 180
    readonly property real activityWidth: sideBySide
        ? Math.max(380, Math.min(innerWidth - 28 - 180, (innerWidth - 28) / 2)) : innerWidth
    readonly property real locationWidth: sideBySide ? innerWidth - 28 - activityWidth : innerWidth

    implicitWidth: 640
    implicitHeight: content.implicitHeight + 32
    radius: 12
    color: Theme.card
    border.width: 1
    border.color: Theme.border
    opacity: isShown || reduceMotion ? 1 : 0

    Behavior on opacity {
        enabled: !panel.reduceMotion
        NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
    }
    Component.onCompleted: isShown = true

    Column {
        id: content
        x: 18
        y: 16
        width: panel.innerWidth
        spacing: 18

        Grid {
            objectName: "sections"
            columns: panel.sideBySide ? 2 : 1
            columnSpacing: 28
            rowSpacing: 18
            ActivitySection {
                width: panel.activityWidth
                row: panel.row
            }
            LocationSection {
                width: panel.locationWidth
                row: panel.row
            }
        }
        ActivityTimeline {
            visible: panel.row.lastActivity instanceof Date
            width: parent.width
            context: panel.row.context
            lastActivity: panel.row.lastActivity
            threshold: panel.threshold
        }
    }
}
