import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// The exclusions: the file they are kept in (the command line's too), its entries with a
// button each to take one off, a field to add one (Return adds it), why the last change
// was refused, and the lines of the file that were skipped. The model scans again after
// each change.
Column {
    id: section
    required property CleanerModel model

    readonly property ExclusionList exclusions: model.exclusions
    // Why the last addition or removal was refused; "" after one that went through.
    property string refusal: ""

    function add() {
        const entry = field.text.trim()
        if (entry.length === 0)
            return
        refusal = exclusions.add(entry)
        if (refusal.length === 0)
            field.clear()
        // Pressed with the mouse, Add took the focus: the field gets it back for the next
        // entry, or to put this one right.
        field.forceActiveFocus()
    }
    // The rows are made anew after a change: a keyboard's focus goes on to the row that
    // takes the removed one's place, or to the field after the last.
    function remove(entry, index, fromKeyboard) {
        refusal = exclusions.remove(entry)
        if (!fromKeyboard)
            return
        Qt.callLater(() => {
            const next = entries.itemAt(Math.min(index, entries.count - 1))
            if (next)
                next.focusRemove()
            else
                field.forceActiveFocus(Qt.TabFocusReason)
        })
    }

    spacing: 8

    Overline {
        text: "Exclusions"
    }
    Card {
        width: parent.width
        padding: 18
        Column {
            width: parent.width

            Text {
                width: parent.width
                text: "Scans and cleans leave these alone."
                wrapMode: Text.Wrap
                font.pointSize: Theme.pt(13.5)
                font.weight: Font.Medium
                color: Theme.textPrimary
            }
            Item {
                width: parent.width
                height: 4
            }
            Row {
                width: parent.width
                spacing: 6
                Text {
                    id: keptIn
                    text: "Kept in"
                    font.pointSize: Theme.pt(12)
                    color: Theme.textSecondary
                }
                PathText {
                    objectName: "exclusionsFile"
                    anchors.baseline: keptIn.baseline
                    width: Math.min(implicitWidth, parent.width - keptIn.width - parent.spacing)
                    text: section.exclusions.file
                }
            }

            Column {
                objectName: "exclusionRows"
                width: parent.width
                topPadding: 12
                visible: entries.count > 0
                Repeater {
                    id: entries
                    model: section.exclusions
                    delegate: ExclusionRow {
                        width: parent ? parent.width : 0
                        onRemoveRequested: fromKeyboard => section.remove(entry, index, fromKeyboard)
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.border
                }
            }
            Text {
                objectName: "exclusionsEmpty"
                width: parent.width
                topPadding: 12
                visible: entries.count === 0
                text: "Nothing is left out yet. Add a folder or a pattern here, or choose Never Show This on a row."
                wrapMode: Text.Wrap
                font.pointSize: Theme.pt(12.5)
                color: Theme.textTertiary
            }

            Item {
                width: parent.width
                height: 14
            }
            Item {
                width: parent.width
                height: field.height
                TextField {
                    id: field
                    objectName: "exclusionField"
                    width: parent.width - add.width - 8
                    implicitHeight: 30
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 0
                    bottomPadding: 0
                    verticalAlignment: TextInput.AlignVCenter
                    placeholderText: "~/work/**/node_modules"
                    placeholderTextColor: Theme.textTertiary
                    color: Theme.textPrimary
                    selectionColor: Theme.accentLine
                    selectedTextColor: Theme.textPrimary
                    selectByMouse: true
                    font.family: Theme.monoFamily
                    font.pointSize: Theme.pt(12)
                    Accessible.name: "Folder or pattern to leave alone"
                    onAccepted: section.add()
                    onTextEdited: section.refusal = ""
                    background: Rectangle {
                        radius: 8
                        color: Theme.fill
                        border.width: 1
                        border.color: section.refusal.length > 0 ? Theme.danger : Theme.border
                        FocusRing {
                            shown: field.activeFocus
                            controlRadius: parent.radius
                        }
                    }
                }
                CapsuleButtonStyle {
                    id: add
                    objectName: "addExclusion"
                    anchors.right: parent.right
                    kind: "sheetSecondary"
                    text: "Add"
                    enabled: field.text.trim().length > 0
                    onClicked: section.add()
                }
            }
            Text {
                objectName: "exclusionRefusal"
                width: parent.width
                topPadding: 6
                visible: section.refusal.length > 0
                text: section.refusal
                wrapMode: Text.Wrap
                font.pointSize: Theme.pt(12)
                font.weight: Font.Medium
                color: Theme.danger
            }

            Item {
                objectName: "exclusionWarnings"
                width: parent.width
                height: visible ? warningLines.height + 14 : 0
                visible: section.exclusions.warnings.length > 0
                Symbol {
                    y: 16
                    name: "exclamationmark.triangle"
                    size: 13
                    color: Theme.accentText
                }
                Column {
                    id: warningLines
                    x: 21
                    y: 14
                    width: parent.width - x
                    spacing: 4
                    Repeater {
                        model: section.exclusions.warnings
                        delegate: Text {
                            required property string modelData
                            objectName: "exclusionWarning"
                            width: warningLines.width
                            text: modelData
                            wrapMode: Text.Wrap
                            font.pointSize: Theme.pt(12)
                            color: Theme.textSecondary
                        }
                    }
                }
            }
        }
    }
}
