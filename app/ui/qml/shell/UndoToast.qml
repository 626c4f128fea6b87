import QtQuick
import QtQuick.Layouts
import Sorvane.App

// At the foot of the window for a few seconds after "Never Show This": what will not be
// shown again, and Undo.
Rectangle {
    id: toast
    objectName: "undoToast"
    required property ExclusionList exclusions
    readonly property bool shown: exclusions.undoable.length > 0
    // The last entry, kept while the toast fades out.
    property string entry: ""
    onShownChanged: {
        if (shown)
            entry = exclusions.undoable
    }

    implicitWidth: Math.min(row.implicitWidth + 32, parent ? parent.width - 48 : 600)
    implicitHeight: row.implicitHeight + 20
    radius: 12
    color: Theme.card
    border.width: 1
    border.color: Theme.borderStrong
    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: Theme.quickSpring; easing.type: Easing.OutCubic } }
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message.text

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 16; rightMargin: 10 }
        spacing: 12
        Symbol {
            name: "checkmark"
            size: 12
            weight: Font.DemiBold
            color: Theme.riskColor("safe")
        }
        Text {
            id: message
            objectName: "undoToastText"
            Layout.fillWidth: true
            text: toast.entry + " won\u2019t be shown again"
            elide: Text.ElideMiddle
            font.pointSize: Theme.pt(12.5)
            color: Theme.textPrimary
        }
        CapsuleButtonStyle {
            objectName: "undoButton"
            kind: "sheetSecondary"
            text: "Undo"
            enabled: toast.shown
            onClicked: toast.exclusions.undo()
        }
    }
}
