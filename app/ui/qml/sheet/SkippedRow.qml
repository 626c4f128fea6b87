import QtQuick
import QtQuick.Layouts
import Sorvane.App

// One item a clean skipped or cleaned only in part: what it is, why, what went of it, and
// its fix when there is one whose target is there: showing the item in the file manager,
// starting the application that has to run first, or the system monitor where the program
// that holds the item can be seen and quit.
Item {
    id: row
    required property string title
    required property string kindLabel
    required property double exclusiveBytes
    required property string message
    required property bool partial
    required property double freedBytes
    required property string fixKind
    required property string fixTarget
    required property string fixName

    readonly property bool fixAvailable: fixKind === "revealInFinder" ? OutsideApps.canReveal(fixTarget)
                                       : fixKind === "openApplication" ? OutsideApps.hasApplication(fixTarget, fixName)
                                       : fixKind === "showProcess" ? OutsideApps.hasSystemMonitor()
                                       : false
    readonly property string fullTitle: row.title + (row.kindLabel.length > 0 ? " " + row.kindLabel : "")
    readonly property string fixTitle: fixKind === "openApplication" ? "Open " + fixName
                                     : fixKind === "showProcess" ? "Open System Monitor"
                                     : "Show in File Manager"

    implicitHeight: layout.implicitHeight + 24
    Accessible.role: Accessible.ListItem
    Accessible.name: title + (partial ? ", cleaned in part: " : ", skipped: ") + message

    function performFix() {
        if (fixKind === "revealInFinder")
            OutsideApps.reveal(fixTarget)
        else if (fixKind === "openApplication")
            OutsideApps.openApplication(fixTarget, fixName)
        else if (fixKind === "showProcess")
            OutsideApps.openSystemMonitor()
    }

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.border
    }

    RowLayout {
        id: layout
        x: 18
        y: 12
        width: parent.width - 36
        spacing: 12
        Symbol {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 4
            name: "exclamationmark.triangle.fill"
            size: 10
            color: row.partial ? Theme.riskColor("review") : Theme.danger
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 3
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    objectName: "skippedTitle"
                    // As wide as the whole title where the row has room, elided only
                    // where it has not.
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.ceil(titleWidth.advanceWidth) + 1
                    text: row.fullTitle
                    elide: Text.ElideRight
                    font.pointSize: Theme.pt(13.5)
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                Text {
                    Layout.alignment: Qt.AlignBaseline
                    text: Texts.formatBytes(row.exclusiveBytes)
                    font.family: Theme.monoFamily
                    font.pointSize: Theme.pt(11.5)
                    color: Theme.textTertiary
                }
                Item { Layout.fillWidth: true }
                TextMetrics {
                    id: titleWidth
                    text: row.fullTitle
                    font.pointSize: Theme.pt(13.5)
                    font.weight: Font.DemiBold
                }
            }
            Text {
                objectName: "skippedMessage"
                Layout.fillWidth: true
                text: row.message
                wrapMode: Text.WordWrap
                font.pointSize: Theme.pt(12.5)
                color: Theme.textSecondary
            }
            Text {
                objectName: "partlyFreed"
                visible: row.partial
                text: Texts.formatBytes(row.freedBytes) + " of it freed"
                font.pointSize: Theme.pt(12)
                color: Theme.textTertiary
            }
        }
        CapsuleButtonStyle {
            objectName: "fixButton"
            Layout.alignment: Qt.AlignTop
            visible: row.fixAvailable
            kind: "sheetSecondary"
            text: row.fixTitle
            // Return stays the done view's: it closes the sheet.
            focusPolicy: Qt.TabFocus
            activatesOnReturn: false
            onClicked: row.performFix()
        }
    }
}
