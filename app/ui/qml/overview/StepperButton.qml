import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// A minus or plus button of a stepper field: its symbol in a 30-unit square.
Button {
    id: stepButton
    // Qt 6.4 gives a screen reader's press of a button no effect of its own.
    Accessible.onPressAction: if (stepButton.enabled) stepButton.action ? stepButton.action.trigger(stepButton) : stepButton.clicked()
    property string symbol
    implicitWidth: 30
    implicitHeight: 30
    padding: 0
    horizontalPadding: 0
    verticalPadding: 0
    focusPolicy: Qt.StrongFocus
    opacity: pressed ? 0.6 : 1
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.role: Accessible.Button
    contentItem: Item {
        Symbol {
            anchors.centerIn: parent
            name: stepButton.symbol
            size: 11
            weight: Font.DemiBold
            color: stepButton.enabled ? Theme.textSecondary : Theme.textTertiary
        }
    }
    background: Item {
        FocusRing {
            shown: stepButton.visualFocus
            controlRadius: 8
            anchors.margins: 1
        }
    }
}
