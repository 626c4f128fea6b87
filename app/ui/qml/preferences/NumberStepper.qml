import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// A whole number from `from` to `to` in a stepper field, as the custom-days popover has
// one: minus, the number, plus, then its unit. The number is typed or stepped (the buttons,
// or the up and down keys in the field); `edited` gives each valid new value, and the
// owner writes it where it belongs. Text that is no number in range goes back to the value
// when editing ends.
Row {
    id: stepper
    required property int value
    property int from: 1
    property int to: 999
    property string unit
    property string accessibleName
    property string lessName: "Less"
    property string moreName: "More"
    // Called `name + "Minus"`, `name + "Field"` and `name + "Plus"`.
    property string name: "stepper"
    signal edited(int value)

    property bool typing: false

    function step(by) {
        const next = Math.max(from, Math.min(to, value + by))
        if (next !== value)
            edited(next)
    }

    spacing: 8
    onValueChanged: {
        if (!typing)
            field.text = value.toString()
    }

    Rectangle {
        width: buttons.implicitWidth
        height: 30
        radius: 8
        color: Theme.fill
        Row {
            id: buttons
            StepperButton {
                objectName: stepper.name + "Minus"
                symbol: "minus"
                enabled: stepper.value > stepper.from
                Accessible.name: stepper.lessName
                onClicked: stepper.step(-1)
            }
            TextInput {
                id: field
                objectName: stepper.name + "Field"
                width: 44
                height: 30
                text: stepper.value.toString()
                horizontalAlignment: TextInput.AlignHCenter
                verticalAlignment: TextInput.AlignVCenter
                font.family: Theme.monoFamily
                font.pointSize: Theme.pt(13.5)
                font.weight: Font.DemiBold
                color: stepper.enabled ? Theme.textPrimary : Theme.textTertiary
                selectionColor: Theme.accentLine
                selectedTextColor: Theme.textPrimary
                selectByMouse: true
                activeFocusOnTab: true
                inputMethodHints: Qt.ImhDigitsOnly
                validator: IntValidator { bottom: stepper.from; top: stepper.to }
                Accessible.role: Accessible.EditableText
                Accessible.name: stepper.accessibleName
                onTextEdited: {
                    if (!acceptableInput)
                        return
                    stepper.typing = true
                    stepper.edited(parseInt(text, 10))
                    stepper.typing = false
                }
                onEditingFinished: text = stepper.value.toString()
                onActiveFocusChanged: {
                    if (activeFocus)
                        selectAll()
                    else
                        text = stepper.value.toString()
                }
                Keys.onUpPressed: stepper.step(1)
                Keys.onDownPressed: stepper.step(-1)
                FocusRing {
                    shown: field.activeFocus
                    controlRadius: 6
                    anchors.margins: 1
                }
            }
            StepperButton {
                objectName: stepper.name + "Plus"
                symbol: "plus"
                enabled: stepper.value < stepper.to
                Accessible.name: stepper.moreName
                onClicked: stepper.step(1)
            }
        }
    }
    Text {
        // As wide for "%" as for "GB", so that steppers above each other line up.
        width: Math.max(implicitWidth, 20)
        anchors.verticalCenter: parent.verticalCenter
        text: stepper.unit
        font.pointSize: Theme.pt(13)
        color: stepper.enabled ? Theme.textSecondary : Theme.textTertiary
    }
}
