import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// The app's capsule buttons. `kind`: "primary", "secondary", "inline", "sheetPrimary" or
// "sheetSecondary". A `symbol` is drawn before the title; a `hint` (such as "esc") after
// it, small and quiet. A disabled button of any kind is tertiary text on the neutral fill.
Button {
    id: control
    // Qt 6.4 gives a screen reader's press of a button no effect of its own.
    Accessible.onPressAction: if (control.enabled) control.action ? control.action.trigger(control) : control.clicked()
    property string kind: "primary"
    property string symbol: ""
    property string hint: ""
    property string help: ""
    // Whether Return presses the button while it has focus; when not, Return goes on to
    // the view around it (whose default button it is then).
    property bool activatesOnReturn: true

    readonly property bool accentKind: kind === "primary" || kind === "inline"
                                       || kind === "sheetPrimary"
    readonly property bool outlined: kind === "secondary" || kind === "sheetSecondary"
    readonly property color labelColor: !enabled ? Theme.textTertiary
                                        : accentKind ? Theme.textOnAccent : Theme.textPrimary
    readonly property color fillColor: enabled && accentKind ? Theme.accent : Theme.fill

    implicitHeight: kind === "inline" ? 28 : kind.startsWith("sheet") ? 30 : 34
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: kind === "inline" ? 14 : 16
    rightPadding: leftPadding
    topPadding: 0
    bottomPadding: 0
    opacity: pressed ? 0.8 : 1
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    font.family: Theme.fontFamily
    font.pointSize: Theme.pt(13)
    font.weight: Font.DemiBold

    Keys.onReturnPressed: event => {
        if (activatesOnReturn)
            clicked()
        else
            event.accepted = false
    }
    Keys.onEnterPressed: event => {
        if (activatesOnReturn)
            clicked()
        else
            event.accepted = false
    }

    ToolTip.visible: help.length > 0 && hovered
    ToolTip.text: help
    ToolTip.delay: 600
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: help

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.symbol.length > 0
                name: control.symbol
                size: 13
                weight: Font.DemiBold
                color: control.labelColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: control.labelColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.hint.length > 0
                text: control.hint
                font.family: Theme.monoFamily
                font.pointSize: Theme.pt(10.5)
                color: Theme.textTertiary
            }
        }
    }

    background: Rectangle {
        radius: height / 2
        color: control.fillColor
        border.width: control.outlined ? 1 : 0
        border.color: Theme.border
        FocusRing {
            shown: control.visualFocus
            controlRadius: parent.radius
        }
    }
}
