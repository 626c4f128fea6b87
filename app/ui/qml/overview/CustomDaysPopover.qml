import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// The popover for a custom age threshold, opened under its parent with an arrow pointing
// at it. It starts at the model's threshold (45 days without one); Apply or Return sets
// the threshold (clamped to 1…999), Cancel or Escape leaves it. `lists` is what the
// preview counts: a category's lists, or null for the whole report.
Popup {
    id: popover
    required property CleanerModel model
    property FindingLists lists: null
    property int days: 45

    readonly property FindingLists counted: lists ? lists : (model ? model.listsFor("") : null)
    readonly property ThresholdPreview preview: ThresholdPreview {
        lists: popover.counted
        days: popover.days
    }
    readonly property real arrowHeight: 7
    property real arrowX: width / 2
    property bool editingField: false
    // The preview as shown: it counts towards the preview while the popover is open.
    property real shownCount: preview.count
    property real shownBytes: preview.bytes
    Behavior on shownCount {
        enabled: popover.opened
        NumberAnimation { duration: Theme.spring; easing.type: Easing.OutCubic }
    }
    Behavior on shownBytes {
        enabled: popover.opened
        NumberAnimation { duration: Theme.spring; easing.type: Easing.OutCubic }
    }

    width: 284
    padding: 16
    topPadding: 16 + arrowHeight
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height + 2 : 0
    margins: 8
    modal: false
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    font.family: Theme.fontFamily

    function apply() {
        popover.model.preferences.unusedDays = Math.max(1, Math.min(999, days))
        close()
    }
    function step(by) {
        days = Math.max(1, Math.min(999, days + by))
    }

    onAboutToShow: {
        const current = model ? model.preferences.unusedDays : undefined
        days = current === null || current === undefined ? 45 : current
        field.text = days.toString()
    }
    onOpened: {
        if (parent)
            arrowX = parent.mapToItem(background, parent.width / 2, 0).x
        field.forceActiveFocus()
        field.selectAll()
    }
    onDaysChanged: {
        if (!editingField)
            field.text = days.toString()
    }

    background: PopoverShape {
        arrowX: popover.arrowX
        arrowHeight: popover.arrowHeight
    }

    contentItem: Column {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: "Unused for at least"
        Keys.onReturnPressed: popover.apply()
        Keys.onEnterPressed: popover.apply()

        Text {
            text: "Unused for at least"
            font.family: Theme.fontFamily
            font.pointSize: Theme.pt(13)
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }

        Row {
            spacing: 8
            Rectangle {
                width: stepper.implicitWidth
                height: 30
                radius: 8
                color: Theme.fill
                Row {
                    id: stepper
                    StepperButton {
                        objectName: "customDaysMinus"
                        symbol: "minus"
                        Accessible.name: "Fewer days"
                        onClicked: popover.step(-1)
                    }
                    TextInput {
                        id: field
                        objectName: "customDaysField"
                        width: 54
                        height: 30
                        horizontalAlignment: TextInput.AlignHCenter
                        verticalAlignment: TextInput.AlignVCenter
                        font.family: Theme.monoFamily
                        font.pointSize: Theme.pt(14)
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                        selectionColor: Theme.accentLine
                        selectedTextColor: Theme.textPrimary
                        selectByMouse: true
                        activeFocusOnTab: true
                        inputMethodHints: Qt.ImhDigitsOnly
                        validator: IntValidator { bottom: 0; top: 99999 }
                        Accessible.role: Accessible.EditableText
                        Accessible.name: "Days"
                        // Text that is no whole number leaves the last valid value.
                        onTextEdited: {
                            popover.editingField = true
                            popover.days = Thresholds.customDays(text, popover.days)
                            popover.editingField = false
                        }
                        onEditingFinished: text = popover.days.toString()
                        Keys.onReturnPressed: popover.apply()
                        Keys.onEnterPressed: popover.apply()
                        FocusRing {
                            shown: field.activeFocus
                            controlRadius: 6
                            anchors.margins: 1
                        }
                    }
                    StepperButton {
                        objectName: "customDaysPlus"
                        symbol: "plus"
                        Accessible.name: "More days"
                        onClicked: popover.step(1)
                    }
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "days"
                font.family: Theme.fontFamily
                font.pointSize: Theme.pt(13)
                color: Theme.textSecondary
            }
        }

        Row {
            spacing: 6
            Repeater {
                model: Thresholds.quickPicks()
                QuickPickChip {
                    required property int modelData
                    value: modelData
                    chosen: modelData === popover.days
                    onClicked: popover.days = value
                }
            }
        }

        Text {
            objectName: "customDaysPreview"
            width: parent.width
            wrapMode: Text.Wrap
            text: Thresholds.matchesText(Math.round(popover.shownCount), popover.shownBytes,
                                     popover.lists === null)
            font.family: Theme.fontFamily
            font.pointSize: Theme.pt(12)
            color: Theme.textSecondary
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.border
        }

        Row {
            anchors.right: parent.right
            spacing: 8
            CapsuleButtonStyle {
                objectName: "customDaysCancel"
                kind: "sheetSecondary"
                text: "Cancel"
                onClicked: popover.close()
            }
            CapsuleButtonStyle {
                objectName: "customDaysApply"
                kind: "sheetPrimary"
                text: "Apply"
                onClicked: popover.apply()
            }
        }
    }
}
