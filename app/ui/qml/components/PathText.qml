import QtQuick
import QtQuick.Controls.Basic
import Sorvane.App

// A path on one line, shortened in the middle, in the monospaced font. It can be
// selected: a click shows the whole text, which scrolls with the selection, until the
// focus leaves it. `fullPath` is its help text.
Item {
    id: pathText
    objectName: "pathText"
    property string text
    property string fullPath: text
    property color color: Theme.textSecondary

    implicitWidth: shown.implicitWidth
    implicitHeight: shown.implicitHeight
    baselineOffset: shown.baselineOffset

    Accessible.role: Accessible.StaticText
    Accessible.name: fullPath

    Text {
        id: shown
        objectName: "shownPath"
        anchors.fill: parent
        visible: !input.activeFocus
        text: pathText.text
        elide: Text.ElideMiddle
        maximumLineCount: 1
        font.family: Theme.monoFamily
        font.pointSize: Theme.pt(11.5)
        color: pathText.color
    }
    TextInput {
        id: input
        anchors.fill: parent
        opacity: activeFocus ? 1 : 0
        text: pathText.text
        readOnly: true
        selectByMouse: true
        clip: true
        font: shown.font
        color: pathText.color
        selectionColor: Theme.selectionFill
        selectedTextColor: Theme.textPrimary
        onActiveFocusChanged: {
            if (!activeFocus) {
                deselect()
                ensureVisible(0)
            }
        }
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && fullPath.length > 0
    ToolTip.text: fullPath
    ToolTip.delay: 600
}
