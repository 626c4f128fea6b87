import QtQuick
import QtQuick.Layouts
import Sorvane.App

// The clean sheet's last step: what was freed, the volume's free space before and after,
// what the history could not keep, what was skipped and how to fix it, and where trashed
// items went.
Item {
    id: view
    required property CleanerModel model
    property double shownBytes: 0
    readonly property var parts: Texts.splitBytes(shownBytes)
    readonly property string estimateNote: SheetTexts.estimateNote(model.cleanSession.deletedBytes, model.cleanSession.freedBytes)
    signal doneRequested()

    implicitWidth: 640
    // The same margins as the review's, so that the steps stay in place between steps.
    implicitHeight: column.implicitHeight + 48

    // The freed figure counts up once the sheet has settled.
    SequentialAnimation {
        id: countUp
        PauseAnimation { duration: 350 }
        NumberAnimation {
            target: view
            property: "shownBytes"
            from: 0
            to: view.model.cleanSession.freedBytes
            duration: 900
            easing.type: Easing.OutCubic
        }
    }
    Component.onCompleted: {
        if (Motion.reduced)
            shownBytes = model.cleanSession.freedBytes
        else
            countUp.start()
    }

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        height: parent.height - 48
        spacing: 22

        CleanSteps {
            objectName: "cleanSteps"
            phase: "done"
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                objectName: "doneOverline"
                text: SheetTexts.doneOverline(view.model.cleanSession.wasStopped, view.model.cleanSession.cleanedCount,
                                          view.model.cleanSession.outcomes.count, view.model.cleanSession.partialCount)
                font.family: Theme.monoFamily
                font.pointSize: Theme.pt(11)
                font.weight: Font.DemiBold
                font.letterSpacing: 1.5
                color: Theme.accentText
            }
            RowLayout {
                spacing: 8
                Text {
                    objectName: "doneFigure"
                    Layout.alignment: Qt.AlignBaseline
                    text: view.parts[0]
                    font.pointSize: Theme.pt(56)
                    font.weight: Font.DemiBold
                    font.letterSpacing: -2.2
                    color: Theme.textPrimary
                }
                Text {
                    objectName: "doneUnit"
                    Layout.alignment: Qt.AlignBaseline
                    text: view.parts[1] + " freed"
                    font.pointSize: Theme.pt(20)
                    font.weight: Font.Medium
                    color: Theme.textSecondary
                }
            }
            Text {
                objectName: "estimateNote"
                Layout.fillWidth: true
                visible: view.estimateNote.length > 0
                text: view.estimateNote
                wrapMode: Text.WordWrap
                font.pointSize: Theme.pt(12)
                color: Theme.textTertiary
            }
        }

        BeforeAfterBars {
            objectName: "beforeAfter"
            Layout.fillWidth: true
            before: view.model.cleanSession.freeBefore
            after: view.model.cleanSession.freeAfter
        }

        // A history that could not be written never stops a clean; it is said here, once.
        WarningsNotice {
            objectName: "historyWarning"
            Layout.fillWidth: true
            visible: view.model.cleanSession.historyWarning.length > 0
            lines: [view.model.cleanSession.historyWarning]
        }

        SkippedList {
            id: skipped
            objectName: "skippedList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: implicitHeight
            Layout.minimumHeight: Math.min(implicitHeight, 120)
            visible: view.model.cleanSession.skippedOutcomes.count > 0
            skipped: view.model.cleanSession.skippedOutcomes
            partialCount: view.model.cleanSession.partialCount
        }
        Item {
            Layout.fillHeight: true
            visible: !skipped.visible
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                objectName: "doneSummary"
                Layout.fillWidth: true
                // Items cleaned in part count as removed: part of each went.
                text: SheetTexts.cleanedSummary(view.model.cleanSession.trashedCount,
                                            view.model.cleanSession.trashedBytes,
                                            view.model.cleanSession.cleanedCount
                                            + view.model.cleanSession.partialCount)
                wrapMode: Text.WordWrap
                font.pointSize: Theme.pt(12.5)
                color: Theme.textTertiary
            }
            CapsuleButtonStyle {
                objectName: "showTrashButton"
                visible: view.model.cleanSession.trashedCount > 0
                kind: "sheetSecondary"
                text: "Show in Trash"
                // A click leaves the focus on Done, and Return is always Done here.
                focusPolicy: Qt.TabFocus
                activatesOnReturn: false
                onClicked: OutsideApps.openTrash()
            }
            CapsuleButtonStyle {
                id: doneButton
                objectName: "sheetDoneButton"
                kind: "sheetPrimary"
                text: "Done"
                focus: true
                onClicked: view.doneRequested()
            }
        }
    }

    Keys.onReturnPressed: doneRequested()
    Keys.onEnterPressed: doneRequested()
}
